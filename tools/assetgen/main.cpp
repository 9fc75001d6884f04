// Draws the pictures the program embeds: the interface icons, the pictures
// of the early screens and the host's Info button.
//
//   glimmerdrome_assetgen <display font .ttf> <output folder> [name...]
//
// Each picture is written as <name>.png. Given names, exactly those are
// drawn, and the names must be the full set the generator knows, so the
// build's list and the drawings cannot drift apart. The pictures depend on
// nothing but the font and this program: every run writes the same bytes.
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Pictures.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: glimmerdrome_assetgen <font.ttf> <output folder> [name...]\n";
        return 2;
    }
    try {
        const Font font(argv[1]);
        const fs::path folder = argv[2];
        fs::create_directories(folder);

        std::vector<PictureRecipe> recipes;
        for (auto* set : {&interfaceElementRecipes, &minimalResourceRecipes, &infoButtonRecipes})
            for (PictureRecipe& recipe : (*set)(font))
                recipes.push_back(std::move(recipe));

        std::map<std::string, const PictureRecipe*> known;
        for (const PictureRecipe& recipe : recipes)
            if (!known.emplace(recipe.name, &recipe).second) {
                std::cerr << "glimmerdrome_assetgen: two pictures are named " << recipe.name << "\n";
                return 1;
            }
        if (argc > 3) {
            std::set<std::string> asked(argv + 3, argv + argc);
            for (const std::string& name : asked)
                if (!known.count(name)) {
                    std::cerr << "glimmerdrome_assetgen: no picture is named " << name << "\n";
                    return 1;
                }
            for (const auto& [name, recipe] : known)
                if (!asked.count(name)) {
                    std::cerr << "glimmerdrome_assetgen: the build does not ask for " << name << "\n";
                    return 1;
                }
        }

        // The largest pictures first, so that no thread is left with one at the end.
        std::vector<const PictureRecipe*> order;
        for (const PictureRecipe& recipe : recipes)
            order.push_back(&recipe);
        std::stable_sort(order.begin(), order.end(), [](const PictureRecipe* a, const PictureRecipe* b) {
            return a->width * a->height > b->width * b->height;
        });
        std::atomic<size_t> next{0};
        std::mutex errorLock;
        std::string error;
        auto work = [&] {
            for (size_t i = next++; i < order.size(); i = next++) {
                try {
                    const PictureRecipe& recipe = *order[i];
                    Picture picture = recipe.draw();
                    if (picture.width() != recipe.width || picture.height() != recipe.height)
                        throw std::runtime_error(recipe.name + " was drawn at the wrong size");
                    picture.savePng(folder / (recipe.name + ".png"));
                } catch (const std::exception& e) {
                    std::lock_guard lock(errorLock);
                    error = e.what();
                }
            }
        };
        std::vector<std::thread> threads;
        unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        for (unsigned t = 0; t < count; ++t)
            threads.emplace_back(work);
        for (std::thread& thread : threads)
            thread.join();
        if (!error.empty()) {
            std::cerr << "glimmerdrome_assetgen: " << error << "\n";
            return 1;
        }
        std::cout << "glimmerdrome_assetgen: " << recipes.size() << " pictures in " << folder.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "glimmerdrome_assetgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
