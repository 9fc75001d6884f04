/*
 * Exercises MeshVK and MeshSet on the GPU test fixture: the single set from getMeshSet, creating
 * each mesh only at its first use, reading ahead after startReading, and a mesh built from a
 * missing file. Creation is counted through "(MeshVK) Mesh created" Debug lines, which
 * MessageCapture collects from the console only while it lives. Each test therefore sees only the
 * meshes it caused to be read. The read-ahead test points meshesDirectory at a copy folder and
 * restores the paths at its end.
 */
#include "support/GpuTestEnvironment.h"

#include <gtest/gtest.h>

#include "core/Paths.h"
#include "gpu/MeshSet.h"
#include "gpu/MessageCapture.h"

using gputest::GpuTest;

namespace fs = std::filesystem;

TEST_F(GpuTest, MeshSetLoadsTheTenMeshesOnce)
{
    setupPaths(GLIMMERDROME_TEST_ROOT);
    MessageCapture capture;
    MeshSet& set = getMeshSet();
    // A second call returns the same object: one set is shared.
    EXPECT_EQ(&getMeshSet(), &set);
    const auto meshes = set.all();
    for (size_t i = 0; i < meshes.size(); ++i) {
        ASSERT_TRUE(meshes[i]) << MeshSet::fileNames[i];
        EXPECT_FALSE(meshes[i]->isEmpty()) << MeshSet::fileNames[i];
        EXPECT_EQ(meshes[i]->getIndexCount() % 3, 0u);
        // 4 bytes per index; vertex buffers are checked as multiples of a 20-byte vertex.
        EXPECT_EQ(meshes[i]->getIndexBuffer()->getSize(), meshes[i]->getIndexCount() * 4u);
        EXPECT_EQ(meshes[i]->getVertexBuffer()->getSize() % 20, 0u);
    }
    // all() lists the meshes in fileNames order, so simpleSquare is index 1 and quadrantSwapSquare
    // is index 9.
    EXPECT_EQ(set.simpleSquare.get(), meshes[1]);
    EXPECT_EQ(set.quadrantSwapSquare.get(), meshes[9]);
    EXPECT_EQ(set.simpleSquare->getIndexCount(), 6u);
    EXPECT_EQ(set.simpleSquare->getVertexBuffer()->getSize(), 4u * 20u);
    // Six indices of 4 bytes each.
    EXPECT_EQ(set.simpleSquare->getIndexBuffer()->getSize(), 24u);
    EXPECT_GT(set.detailedSquare->getIndexCount(), 1000u);
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();
}

// A mesh is read on its first use and only then: a set costs nothing until
// an operation draws with one of its meshes.
TEST_F(GpuTest, MeshSetReadsEachMeshAtItsFirstUse)
{
    setupPaths(GLIMMERDROME_TEST_ROOT);
    MessageCapture capture;
    // Counts Debug lines on the captured console, so it only sees what happened after capture was
    // made.
    const auto created = [&capture]() { return capture.countDebug("MeshVK", "Mesh created"); };
    MeshSet set;
    EXPECT_EQ(created(), 0);
    // Taking the member as a shared_ptr is the first use, so it reads the file.
    const std::shared_ptr<MeshVK> first = set.detailedSquare;
    EXPECT_EQ(created(), 1);
    EXPECT_EQ(set.detailedSquare.get(), first);
    EXPECT_GT(set.detailedSquare->getIndexCount(), 1000u);
    EXPECT_EQ(created(), 1);
    // all() reads the nine meshes still unread, for ten in all, and gives back the same object at
    // index 5.
    EXPECT_EQ(set.all()[5], first);
    EXPECT_EQ(created(), 10);
}

// Meshes read ahead are the meshes of their files; a mesh used before the
// read-ahead is not read again, a second start hands out nothing, and a
// missing file is reported once.
TEST_F(GpuTest, MeshSetReadAheadGivesEachFileOnce)
{
    const fs::path source = fs::path(GLIMMERDROME_TEST_ROOT) / "resources" / "meshes";
    const fs::path folder = fs::path(GLIMMERDROME_TEST_OUTPUT) / "mesh-read-ahead";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Every file except round-square is copied into a fresh folder, so exactly one file is missing
    // once meshesDirectory points there.
    for (const char* name : MeshSet::fileNames)
        if (std::string(name) != "round-square.obj")
            fs::copy_file(source / name, folder / name);
    setupPaths(GLIMMERDROME_TEST_ROOT);
    meshesDirectory = folder;

    MessageCapture capture;
    const std::string missingText = "File does not exist: " + (folder / "round-square.obj").string();
    {
        MeshSet set;
        // Used before reading ahead, so the read-ahead must not read this file again.
        const std::shared_ptr<MeshVK> before = set.detailedSquareMirror;
        EXPECT_EQ(capture.countDebug("MeshVK", "Mesh created"), 1);
        set.startReading();
        set.startReading();
        // The console is read only once every read has ended (all() waits
        // for each): the readers write to it too.
        EXPECT_FALSE(set.detailedSquare.readAhead()) << "handed out once";
        EXPECT_FALSE(set.detailedSquareMirror.readAhead()) << "used before";
        const auto meshes = set.all();
        EXPECT_EQ(meshes[7], before);
        // Nine creations: the eight meshes read ahead plus the one used before; the missing file
        // adds none.
        EXPECT_EQ(capture.countDebug("MeshVK", "Mesh created"), 9);
        EXPECT_TRUE(meshes[0]->isEmpty());
        for (size_t i = 1; i < meshes.size(); ++i) {
            // Read straight from the file to give sizes for comparison.
            MeshVK alone(folder / MeshSet::fileNames[i]);
            EXPECT_FALSE(meshes[i]->isEmpty()) << MeshSet::fileNames[i];
            EXPECT_EQ(meshes[i]->getIndexCount(), alone.getIndexCount()) << MeshSet::fileNames[i];
            EXPECT_EQ(meshes[i]->getVertexBuffer()->getSize(), alone.getVertexBuffer()->getSize());
        }
    }
    // Counted after the set is gone, so a report sent by any reader is included and must appear
    // exactly once.
    int reported = 0;
    for (const auto& message : getMessages())
        reported += message->getLevel() == ErrorPopup && message->getText() == missingText;
    EXPECT_EQ(reported, 1);
    // Restores the default paths so later tests do not read from the copy folder.
    setupPaths(GLIMMERDROME_TEST_ROOT);
}

TEST_F(GpuTest, MeshFromAMissingFileIsEmpty)
{
    MessageCapture capture;
    const fs::path missing = fs::path(GLIMMERDROME_TEST_OUTPUT) / "no-such-mesh.obj";
    {
        MeshVK mesh(missing);
        EXPECT_TRUE(mesh.isEmpty());
        EXPECT_EQ(mesh.getIndexCount(), 0u);
        EXPECT_FALSE(mesh.getVertexBuffer());
        EXPECT_TRUE(capture.has(ErrorPopup, "MeshVK::MeshVK()", "File does not exist: " + missing.string()));
        // The importer's report must come after the missing-file report.
        EXPECT_GT(capture.indexOf("Assimp error: "), capture.indexOf("File does not exist: "));
        EXPECT_FALSE(capture.hasDebug("MeshVK", "Mesh created"));
    }
    // A "destroyed" line is written when the empty mesh leaves its scope, even though no "created"
    // line was.
    EXPECT_TRUE(capture.hasDebug("MeshVK", "Mesh destroyed"));

    const fs::path square = fs::path(GLIMMERDROME_TEST_ROOT) / "resources" / "meshes" / "simple-square.obj";
    MeshVK mesh(square);
    EXPECT_TRUE(capture.hasDebug("MeshVK", "Mesh created, File: " + square.string()));
}
