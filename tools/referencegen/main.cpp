// glimmerdrome_referencegen: renders every reference case twice and writes
// the second render's reduced pixels into DIR (see ReferenceRenders.h).
//
//   glimmerdrome_referencegen [--root DIR] [--compare] DIR
//
// It prints how far the two renders of each case differ, so that an output
// that is not repeatable shows before it is stored. With --compare nothing is
// written: each case is compared with the file already in DIR. Needs a
// display for the device (run it under xvfb-run).

#include "core/Messages.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/ReferenceRenders.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#ifndef GLIMMERDROME_DEFAULT_ROOT
#define GLIMMERDROME_DEFAULT_ROOT ""
#endif

int generateReferences(int argc, char** argv)
{
    std::filesystem::path root = GLIMMERDROME_DEFAULT_ROOT;
    std::filesystem::path directory;
    bool compare = false;
    bool understood = true;
    for (int i = 1; i < argc && understood; ++i) {
        const std::string argument = argv[i];
        if (argument == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (argument == "--compare")
            compare = true;
        else if (directory.empty() && !argument.starts_with("--"))
            directory = argument;
        else
            understood = false;
    }
    if (!understood || directory.empty()) {
        std::cerr << "usage: glimmerdrome_referencegen [--root DIR] [--compare] DIR\n";
        return 2;
    }
    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::cerr << caption << ": " << text << "\n";
    });
    EngineBringUpOptions options;
    options.highBitDepth = false;
    if (!bringUpEngine(root, options)) {
        std::cerr << "the engine could not be brought up on " << root << "\n";
        return 1;
    }
    std::filesystem::create_directories(directory);

    int failures = 0;
    for (const ReferenceCase& c : referenceCases()) {
        prepareReferenceProject();
        const std::function<void()> restore = c.change ? c.change() : std::function<void()>();
        renderReferenceOutput(c.output);
        const std::optional<ReferenceImage> first = captureReferenceOutput(c.output);
        renderReferenceOutput(c.output);
        const std::optional<ReferenceImage> second = captureReferenceOutput(c.output);
        if (restore)
            restore();
        if (!first || !second) {
            ++failures;
            continue;
        }
        const std::filesystem::path file = referenceFile(directory, c.stem);
        std::printf("%-36s %4u x %-4u block %2u  repeat %.3g", c.stem.c_str(), second->sourceWidth,
                    second->sourceHeight, second->blockSize, compareWithReference(*second, *first).relativeError());
        if (compare) {
            const std::optional<ReferenceImage> stored = readReference(file);
            const ReferenceDifference difference =
                stored ? compareWithReference(*second, *stored) : ReferenceDifference{};
            if (stored && difference.sameShape)
                std::printf("  stored %.3g\n", difference.relativeError());
            else
                std::printf("  stored: missing or of another shape\n");
        } else {
            const bool written = writeReference(file, *second);
            std::printf("  -> %s%s\n", file.string().c_str(), written ? "" : " NOT WRITTEN");
            failures += written ? 0 : 1;
        }
    }
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) { return endEngine(generateReferences(argc, argv)); }
