// Times one frame's worth of search scoring: every group counts the hits of
// all parameters below it and, all nodes open, walks its subtree again, so a
// parameter is scored once per group above it plus once where it is drawn.

#include "core/PartialRatio.h"
#include "parameters/ParameterManagers.h"

#include "support/PlainPartialRatio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using Scorer = double (*)(const std::string&, const std::string&);

struct Frame {
    Scorer scorer;
    std::string term;
    int hits = 0;
    int scored = 0;

    // Scores one parameter for the current term, counting two scoring calls and adding a hit when
    // either its name or its description scores above 80.
    void parameter(const ParameterVariant& entry)
    {
        std::visit(
            [&](const auto& typed) {
                // Parameters flagged Internal or NotSearched are neither scored nor counted.
                if (typed->hasFlag(ParameterFlags::Internal) || typed->hasFlag(ParameterFlags::NotSearched))
                    return;
                // Two calls are counted even when the name already hits and || skips the
                // description, so scored doesn't depend on the scorer.
                scored += 2;
                if (scorer(asciiLowerCase(typed->name), term) > 80.0
                    || scorer(asciiLowerCase(typed->description), term) > 80.0)
                    ++hits;
            },
            entry);
    }
    void walk(const ParameterManager& manager)
    {
        // The manager's own parameters are scored first. Then each group scores everything it
        // collects before the walk descends into it.
        for (const ParameterVariant& entry : manager.parameters)
            parameter(entry);
        for (const auto& group : manager.subManagers) {
            for (const ParameterVariant& entry : group->collectParameters())
                parameter(entry);
            walk(*group);
        }
    }
};

double fast(const std::string& a, const std::string& b)
{
    return partialRatio(a, b, 80.0);
}
double plain(const std::string& a, const std::string& b)
{
    return plainPartialRatio(a, b);
}

// Microseconds per frame, the median of several runs.
double timeFrame(Scorer scorer, const std::string& term, int& hits, int& scored)
{
    std::vector<double> runs;
    // Seven runs, so the median in the sorted list is at index 3.
    for (int run = 0; run < 7; ++run) {
        Frame frame{scorer, asciiLowerCase(term)};
        const auto start = std::chrono::steady_clock::now();
        frame.walk(*pipelineParameterManager);
        frame.walk(*guiParameterManager);
        runs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // hits and scored come from the last run. Every run walks the same managers with the same
        // term.
        hits = frame.hits;
        scored = frame.scored;
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main()
{
    createParameterManagers();
    const std::string sentence = "The glow spreads around bright light sources and softens the edges of the flare ";
    std::string longTerm;
    // The sentence is repeated and then cut to exactly 255 bytes.
    while (longTerm.size() < 255)
        longTerm += sentence;
    longTerm.resize(255);
    const std::vector<std::string> terms = {"g", "glow", "starbrust", "aperture blades", sentence.substr(0, 40),
        longTerm, std::string(255, 'q')};

    std::printf("Search scoring of one frame, both catalogues, all group nodes open\n");
    std::printf("(%u hardware threads; one thread used; load average is the machine's at the time)\n",
        std::thread::hardware_concurrency());
    std::printf("%-18s %6s %6s %8s %14s %14s\n", "term", "bytes", "hits", "scores", "fast us/frame",
        "plain us/frame");
    for (const std::string& term : terms) {
        int hits = 0;
        int scored = 0;
        int plainHits = 0;
        const double fastTime = timeFrame(fast, term, hits, scored);
        // This overwrites scored with the same count the fast run gave, since counting doesn't
        // depend on the scorer.
        const double plainTime = timeFrame(plain, term, plainHits, scored);
        std::string shown = term.substr(0, 16);
        if (term.size() > 16)
            shown += "..";
        std::printf("%-18s %6zu %6d %8d %14.1f %14.1f%s\n", shown.c_str(), term.size(), hits, scored, fastTime,
            plainTime, hits == plainHits ? "" : "  (hits differ!)");
    }
    return 0;
}
