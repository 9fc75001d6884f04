/*
 * Checks that readMeshFile turns the bundled square meshes and small hand-written OBJ files into
 * whole triangles with matching texture coordinates, and that broken, empty or missing files give
 * no mesh but leave stored messages. Each bundled mesh goes through examine, which gathers its
 * bounds, covered area, longest edge, largest depth and how far each triangle's centre uv lies
 * from that mesh's UvRule; the test compares these facts with limits listed per file. The reader
 * cases write their input through writeObj and watch one MessageCapture, whose reset empties both
 * the message list and the captured console between cases, so counts and indexOf positions only
 * see the case in hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "gpu/MeshData.h"
#include "gpu/MessageCapture.h"

namespace fs = std::filesystem;

namespace {

fs::path meshDirectory()
{
    // The shipped .obj files are read in place under GLIMMERDROME_TEST_ROOT; only writeObj writes,
    // and it writes under the output folder.
    return fs::path(GLIMMERDROME_TEST_ROOT) / "resources" / "meshes";
}

fs::path writeObj(const std::string& name, const std::string& text)
{
    fs::path directory = fs::path(GLIMMERDROME_TEST_OUTPUT) / "mesh-files";
    // create_directories does nothing when the folder already exists, so every call may make it
    // and any case may run first.
    fs::create_directories(directory);
    fs::path file = directory / name;
    // The stream is a temporary, so it is flushed and closed when this statement ends, before the
    // caller hands the path to the reader.
    std::ofstream(file) << text;
    return file;
}

// Texture coordinate that a point of clip space should carry; tiles of size 2
// continue the unit square outwards.
using UvRule = std::function<std::pair<double, double>(double x, double y)>;

// Gives the index of the size-2 tile that holds p, where tile 0 is [-1, 1): p = 2.5 gives
// floor(1.75) = 1, and p = -1.5 gives floor(-0.25) = -1.
double tileOf(double p)
{
    return std::floor((p + 1.0) / 2.0);
}

double repeatAxis(double p)
{
    double t = tileOf(p);
    // Tile t starts at 2t - 1, so this is the position within the tile scaled to [0, 1): p = 2.5
    // in tile 1 gives (2.5 - 1) / 2 = 0.75, the same as p = 0.5 in tile 0.
    return (p - (2 * t - 1)) / 2;
}

double mirrorAxis(double p)
{
    double t = tileOf(p);
    double local = (p - (2 * t - 1)) / 2;
    // Even tiles keep the local value and odd tiles run backwards; abs makes negative odd tiles
    // flip too. p = 2.5 has local 0.75 in tile 1 and gives 0.25, and p = -1.5 in tile -1 flips as
    // well.
    return std::fmod(std::abs(t), 2.0) == 0 ? local : 1 - local;
}

double extendAxis(double p)
{
    // Outside the square every point takes the edge value: p = 3 gives 2, which is clamped to 1.
    return std::clamp((p + 1) / 2, 0.0, 1.0);
}

double swapAxis(double p)
{
    double u = (p + 1) / 2;
    // Each half moves by half a unit: p = -0.5 gives u = 0.25 and then 0.75, and p = 0.5 gives
    // 0.75 and then 0.25, so opposite quadrants trade coordinates.
    return u < 0.5 ? u + 0.5 : u - 0.5;
}

struct MeshFacts {
    // The bounds start inverted so that the first vertex sets them; a mesh with no vertices keeps
    // them and fails every reach check.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    double area = 0;
    double longestEdge = 0;
    double worstUv = 0; // largest distance between a triangle's centre uv and the rule
    double worstZ = 0;
};

MeshFacts examine(const MeshData& mesh, const UvRule& rule)
{
    MeshFacts facts;
    for (const MeshVertex& v : mesh.vertices) {
        facts.minX = std::min<double>(facts.minX, v.x);
        facts.maxX = std::max<double>(facts.maxX, v.x);
        facts.minY = std::min<double>(facts.minY, v.y);
        facts.maxY = std::max<double>(facts.maxY, v.y);
        facts.worstZ = std::max<double>(facts.worstZ, std::abs(v.z));
    }
    // Steps three indices at a time; i + 2 < size skips a trailing partial triangle rather than
    // reading past the list.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[i]];
        const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
        // Half the absolute cross product is the triangle's area whatever its winding, so the sum
        // equals the covered span only when no triangles overlap and none are missing.
        facts.area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
        for (auto [p, q] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}})
            facts.longestEdge = std::max<double>(facts.longestEdge, std::hypot(p->x - q->x, p->y - q->y));
        // Inside one tile the coordinates are affine in the position, so the
        // mean of the corners is the coordinate at the centre.
        double cx = (a.x + b.x + c.x) / 3.0, cy = (a.y + b.y + c.y) / 3.0;
        double cu = (a.u + b.u + c.u) / 3.0, cv = (a.v + b.v + c.v) / 3.0;
        auto [eu, ev] = rule(cx, cy);
        // The rule is affine only inside one tile, so a triangle that crosses a tile border shows
        // up here as a large distance.
        facts.worstUv = std::max(facts.worstUv, std::hypot(cu - eu, cv - ev));
    }
    return facts;
}

} // namespace

TEST(MeshFiles, TheTenMeshesCarryTheirGeometry)
{
    struct Case {
        const char* name;
        double reach;       // the mesh spans at least [-reach, reach]
        double exactArea;   // 0: not a square grid
        double longestEdge; // upper bound
        UvRule rule;
    };
    // Maps [-1, 1] linearly onto [0, 1] on both axes: x = 0 gives u = 0.5.
    const UvRule plain = [](double x, double y) { return std::pair{(x + 1) / 2, (y + 1) / 2}; };
    const UvRule repeat = [](double x, double y) { return std::pair{repeatAxis(x), repeatAxis(y)}; };
    const UvRule mirror = [](double x, double y) { return std::pair{mirrorAxis(x), mirrorAxis(y)}; };
    const UvRule extend = [](double x, double y) { return std::pair{extendAxis(x), extendAxis(y)}; };
    const UvRule swap = [](double x, double y) { return std::pair{swapAxis(x), swapAxis(y)}; };

    // The simple tiled squares must reach at least [-9, 9] and have no exact area. The detailed
    // tiled ones must cover exactly 36, a 6 by 6 span. round-square only has to reach 0.99.
    const Case cases[] = {
        {"round-square", 0.99, 0, 3, plain},
        {"simple-square", 1, 4, 3, plain},
        {"simple-square-mirror", 9, 0, 3, mirror},
        {"simple-square-repeat", 9, 0, 3, repeat},
        {"simple-square-extend", 9, 0, 3, extend},
        {"detailed-square", 1, 4, 0.05, plain},
        {"detailed-square-repeat", 3, 36, 0.05, repeat},
        {"detailed-square-mirror", 3, 36, 0.05, mirror},
        {"detailed-square-extend", 3, 36, 0.05, extend},
        {"quadrant-swap-square", 1, 4, 1.5, swap},
    };
    // Made before the loop, so the final stored() check covers every message sent by all ten
    // reads.
    MessageCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<MeshData> mesh = readMeshFile(meshDirectory() / (std::string(c.name) + ".obj"));
        ASSERT_TRUE(mesh.has_value());
        // Only whole triangles, and every index inside the vertex list, checked before examine
        // dereferences them.
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        for (uint32_t index : mesh->indices)
            ASSERT_LT(index, mesh->vertices.size());

        MeshFacts facts = examine(*mesh, c.rule);
        EXPECT_LE(facts.minX, -c.reach);
        EXPECT_GE(facts.maxX, c.reach);
        EXPECT_LE(facts.minY, -c.reach);
        EXPECT_GE(facts.maxY, c.reach);
        EXPECT_LT(facts.worstZ, 1e-6);
        EXPECT_LT(facts.worstUv, 1e-5);
        EXPECT_LE(facts.longestEdge, c.longestEdge);
        // Covering the span exactly once: the triangle areas add up to it.
        double spanArea = (facts.maxX - facts.minX) * (facts.maxY - facts.minY);
        if (c.exactArea > 0) {
            EXPECT_NEAR(facts.area, c.exactArea, 1e-6);
        }
        // round-square's triangles do not fill their bounding box, so instead of the span check
        // its area only has to lie between 3.8 and 4.0.
        if (std::string(c.name) != "round-square") {
            EXPECT_NEAR(facts.area, spanArea, 1e-4);
        } else {
            EXPECT_TRUE(facts.area > 3.8 && facts.area < 4.0) << facts.area;
        }
    }
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();
}

TEST(MeshFiles, SimpleSquareIsTwoTriangles)
{
    std::optional<MeshData> mesh = readMeshFile(meshDirectory() / "simple-square.obj");
    ASSERT_TRUE(mesh.has_value());
    EXPECT_EQ(mesh->indices.size(), 6u);
    EXPECT_EQ(mesh->vertices.size(), 4u);
    for (const MeshVertex& v : mesh->vertices) {
        EXPECT_EQ(std::abs(v.x), 1.0f);
        EXPECT_EQ(std::abs(v.y), 1.0f);
        // Exact float equality holds because the corners are ±1 and (x + 1) / 2 gives exactly 0 or
        // 1.
        EXPECT_EQ(v.u, (v.x + 1) / 2);
        EXPECT_EQ(v.v, (v.y + 1) / 2);
    }
}

TEST(MeshFiles, ObjReaderCases)
{
    MessageCapture capture;

    // One quadrilateral becomes two triangles over its four corners.
    fs::path quad = writeObj("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                         "f 1/1 2/2 3/3 4/4\n");
    // The four-corner face is split into two triangles over the same four vertices: 6 indices and
    // 4 vertices.
    std::optional<MeshData> mesh = readMeshFile(quad);
    ASSERT_TRUE(mesh.has_value());
    EXPECT_EQ(mesh->indices.size(), 6u);
    EXPECT_EQ(mesh->vertices.size(), 4u);

    // Only the first mesh of a file with two objects is taken.
    fs::path two = writeObj("two-objects.obj", "o first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                                               "o second\nv 5 5 0\nv 6 5 0\nv 6 6 0\nv 5 6 0\nf 4 5 6 7\n");
    mesh = readMeshFile(two);
    ASSERT_TRUE(mesh.has_value());
    EXPECT_EQ(mesh->indices.size(), 3u);
    // The second object's vertices all have x of 5 or more, so x ≤ 1 everywhere shows that none of
    // them were taken.
    for (const MeshVertex& v : mesh->vertices) {
        EXPECT_LE(v.x, 1.0f);
        // Without texture coordinates the vertices carry (0, 0).
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
    }
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();

    // A missing file: first its own report, then the importer's.
    fs::path missing = fs::path(GLIMMERDROME_TEST_OUTPUT) / "mesh-files" / "missing.obj";
    EXPECT_FALSE(readMeshFile(missing).has_value());
    // indexOf finds the first stored message that starts with the text and gives -1 when there is
    // none, so the GE/GT pair requires both messages, in this order.
    int missingAt = capture.indexOf("File does not exist: " + missing.string());
    int assimpAt = capture.indexOf("Assimp error: ");
    EXPECT_GE(missingAt, 0) << capture.storedTexts();
    EXPECT_GT(assimpAt, missingAt) << capture.storedTexts();
    EXPECT_TRUE(capture.has(ErrorPopup, "MeshVK::MeshVK()", "Assimp error: "));
    // The importer's message also names the file after ", File: ".
    EXPECT_NE(getMessages()[assimpAt]->getText().find(", File: " + missing.string()), std::string::npos);

    // Lines and points alone give nothing to draw.
    capture.reset();
    // The reset above clears the messages and the console, so at least one message must come from
    // this file alone.
    fs::path lines = writeObj("lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\nl 2 3\n");
    EXPECT_FALSE(readMeshFile(lines).has_value());
    EXPECT_GE(capture.stored(), 1u);

    // Garbage never brings the reader down.
    capture.reset();
    // The file holds a face naming vertex 9 with no vertices, a prose line and control bytes. The
    // test only asks for a failed read and at least one message.
    fs::path garbage = writeObj("garbage.obj", "f 9 9 9\nthis is not a mesh\n\x01\x02");
    EXPECT_FALSE(readMeshFile(garbage).has_value());
    EXPECT_GE(capture.stored(), 1u);

    // A line element naming one vertex makes the mesh library write past its
    // arrays: refused before it reads the file. A two-vertex line split by a
    // continuation is not such an element.
    const char* oneVertex = "Line element with fewer than two vertices in the mesh: ";
    struct LineCase {
        const char* name;
        const char* text;
        bool refused;
    };
    // continued-one joins "l \" with " 1" into a one-vertex line. carriage-return hides a
    // one-vertex element behind a bare \r. Both are refused. continued-two joins into "l 1 2",
    // which is read.
    for (const LineCase& c : {LineCase{"one-vertex-lines.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nl 1\nl 1 \nl 1 2 3\n", true},
                              LineCase{"continued-one.obj", "v 0 0 0\nv 1 0 0\n  l \\\n 1\nf 1 2 1\n", true},
                              LineCase{"carriage-return.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nl 1 \r1 2\nl 1 2 3\n", true},
                              LineCase{"continued-two.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 \\\n 2\nf 1 2 3\n", false}}) {
        SCOPED_TRACE(c.name);
        capture.reset();
        fs::path file = writeObj(c.name, c.text);
        std::optional<MeshData> mesh = readMeshFile(file);
        // has matches on the start of the text, so the path of this case's own file must follow
        // the fixed words.
        EXPECT_EQ(capture.has(ErrorPopup, "MeshVK::MeshVK()", oneVertex + file.string()), c.refused);
        EXPECT_EQ(mesh.has_value(), !c.refused);
    }
}
