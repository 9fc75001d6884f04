// Generates the OBJ meshes that texture operations draw.
//
// Every mesh lies in the plane z = 0 of clip space. Inside the unit square
// x, y in [-1, 1] the texture coordinate is u = (x + 1) / 2, v = (y + 1) / 2,
// so the plain square reproduces a texture pixel for pixel. The repeat,
// mirror and extend variants add tiles of the same size around it: a shrunk
// draw of the square then shows the continued image around it.
//
// Usage: glimmerdrome_meshgen <output directory>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Continuation { Plain, Repeat, Mirror, Extend, QuadrantSwap };

struct Corner {
    double x, y, u, v;
};

// One OBJ object. Positions and texture coordinates are shared where equal,
// faces refer to both by index.
class ObjWriter {
public:
    int position(double x, double y)
    {
        return lookup(positions, positionLines, x, y, "v", " 0");
    }
    int uv(double u, double v)
    {
        return lookup(uvs, uvLines, u, v, "vt", "");
    }
    void face(const std::vector<Corner>& corners)
    {
        std::string line = "f";
        for (const Corner& c : corners)
            line += " " + std::to_string(position(c.x, c.y)) + "/" + std::to_string(uv(c.u, c.v));
        faceLines.push_back(line);
    }
    bool write(const std::filesystem::path& file, const std::string& name, const std::string& description) const
    {
        std::ofstream out(file, std::ios::binary);
        out << "# " << description << "\n";
        out << "o " << name << "\n";
        for (const std::string& line : positionLines)
            out << line << "\n";
        for (const std::string& line : uvLines)
            out << line << "\n";
        for (const std::string& line : faceLines)
            out << line << "\n";
        return static_cast<bool>(out);
    }

private:
    using Key = std::pair<long long, long long>;

    static std::string number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.9g", value == 0.0 ? 0.0 : value);
        return text;
    }
    static long long quantise(double value) { return std::llround(value * 1e7); }

    static int lookup(std::map<Key, int>& known, std::vector<std::string>& lines, double a, double b,
                      const char* keyword, const char* suffix)
    {
        Key key{quantise(a), quantise(b)};
        auto found = known.find(key);
        if (found != known.end())
            return found->second;
        lines.push_back(std::string(keyword) + " " + number(a) + " " + number(b) + suffix);
        int index = static_cast<int>(lines.size()); // OBJ indices start at 1
        known.emplace(key, index);
        return index;
    }

    std::map<Key, int> positions;
    std::map<Key, int> uvs;
    std::vector<std::string> positionLines;
    std::vector<std::string> uvLines;
    std::vector<std::string> faceLines;
};

// Texture coordinate along one axis at clip coordinate p, inside tile `tile`
// (tile t spans [2t - 1, 2t + 1]; tile 0 is the unit square).
double continueAxis(double p, int tile, Continuation mode)
{
    double local = (p - (2.0 * tile - 1.0)) / 2.0;
    switch (mode) {
    case Continuation::Repeat: return local;
    case Continuation::Mirror: return (tile % 2 == 0) ? local : 1.0 - local;
    case Continuation::Extend: return std::clamp((p + 1.0) / 2.0, 0.0, 1.0);
    case Continuation::QuadrantSwap: {
        double u = (p + 1.0) / 2.0;
        return p < 0.0 ? u + 0.5 : u - 0.5;
    }
    case Continuation::Plain: break;
    }
    return (p + 1.0) / 2.0;
}

// A grid of `cellsPerTile` x `cellsPerTile` quads in each tile, over tiles
// -tileReach .. tileReach in both directions. Each quad lies in one tile (and,
// for the quadrant swap, in one quadrant), so its corners take the texture
// coordinates of that tile.
ObjWriter tiledGrid(int tileReach, int cellsPerTile, Continuation mode)
{
    ObjWriter obj;
    const double cell = 2.0 / cellsPerTile;
    for (int ty = -tileReach; ty <= tileReach; ++ty) {
        for (int tx = -tileReach; tx <= tileReach; ++tx) {
            for (int j = 0; j < cellsPerTile; ++j) {
                for (int i = 0; i < cellsPerTile; ++i) {
                    const double x0 = 2.0 * tx - 1.0 + i * cell, x1 = x0 + cell;
                    const double y0 = 2.0 * ty - 1.0 + j * cell, y1 = y0 + cell;
                    auto corner = [&](double x, double y) {
                        return Corner{x, y, continueAxis(x, tx, mode), continueAxis(y, ty, mode)};
                    };
                    obj.face({corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)});
                }
            }
        }
    }
    return obj;
}

ObjWriter quadrantSwapSquare()
{
    ObjWriter obj;
    for (double y0 : {-1.0, 0.0}) {
        for (double x0 : {-1.0, 0.0}) {
            // Evaluate inside the quadrant so that the shared edge at 0 takes
            // this quadrant's side of the swap.
            const double cx = x0 + 0.5, cy = y0 + 0.5;
            auto corner = [&](double x, double y) {
                double u = continueAxis(cx, 0, Continuation::QuadrantSwap) + (x - cx) / 2.0;
                double v = continueAxis(cy, 0, Continuation::QuadrantSwap) + (y - cy) / 2.0;
                return Corner{x, y, u, v};
            };
            obj.face({corner(x0, y0), corner(x0 + 1, y0), corner(x0 + 1, y0 + 1), corner(x0, y0 + 1)});
        }
    }
    return obj;
}

// The unit square with rounded corners, as a fan of triangles around the
// centre.
ObjWriter roundSquare()
{
    const double radius = 0.25;
    const int arcSegments = 8;
    const double pi = std::acos(-1.0);
    std::vector<std::pair<double, double>> outline;
    const double centres[4][2] = {{1 - radius, 1 - radius}, {-1 + radius, 1 - radius},
                                  {-1 + radius, -1 + radius}, {1 - radius, -1 + radius}};
    for (int c = 0; c < 4; ++c) {
        for (int s = 0; s <= arcSegments; ++s) {
            double angle = (c + static_cast<double>(s) / arcSegments) * pi / 2.0;
            outline.emplace_back(centres[c][0] + radius * std::cos(angle), centres[c][1] + radius * std::sin(angle));
        }
    }
    ObjWriter obj;
    auto corner = [](double x, double y) { return Corner{x, y, (x + 1) / 2, (y + 1) / 2}; };
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        if (std::abs(a.first - b.first) < 1e-12 && std::abs(a.second - b.second) < 1e-12)
            continue;
        obj.face({corner(0, 0), corner(a.first, a.second), corner(b.first, b.second)});
    }
    return obj;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);

    // The simple variants reach 16 tiles out, so that an image placed at
    // 1/33 of the target's size still fills it; the detailed ones carry a
    // fine grid for vertex warps and reach one tile out.
    const int simpleReach = 16;
    const int detailedCells = 64;
    const int detailedReach = 1;

    struct Mesh {
        const char* name;
        const char* description;
        ObjWriter obj;
    };
    std::vector<Mesh> meshes;
    meshes.push_back({"round-square", "unit square with rounded corners", roundSquare()});
    meshes.push_back({"simple-square", "unit square", tiledGrid(0, 1, Continuation::Plain)});
    meshes.push_back({"simple-square-mirror", "unit square, surroundings mirrored at each edge",
                      tiledGrid(simpleReach, 1, Continuation::Mirror)});
    meshes.push_back({"simple-square-repeat", "unit square, surroundings repeated",
                      tiledGrid(simpleReach, 1, Continuation::Repeat)});
    meshes.push_back({"simple-square-extend", "unit square, surroundings clamped to the edge pixels",
                      tiledGrid(simpleReach, 1, Continuation::Extend)});
    meshes.push_back({"detailed-square", "unit square as a fine grid",
                      tiledGrid(0, detailedCells, Continuation::Plain)});
    meshes.push_back({"detailed-square-repeat", "fine grid, surroundings repeated",
                      tiledGrid(detailedReach, detailedCells, Continuation::Repeat)});
    meshes.push_back({"detailed-square-mirror", "fine grid, surroundings mirrored at each edge",
                      tiledGrid(detailedReach, detailedCells, Continuation::Mirror)});
    meshes.push_back({"detailed-square-extend", "fine grid, surroundings clamped to the edge pixels",
                      tiledGrid(detailedReach, detailedCells, Continuation::Extend)});
    meshes.push_back({"quadrant-swap-square", "unit square drawing the diagonally opposite quadrants",
                      quadrantSwapSquare()});

    int status = 0;
    for (const Mesh& mesh : meshes) {
        const std::filesystem::path file = directory / (std::string(mesh.name) + ".obj");
        if (!mesh.obj.write(file, mesh.name, mesh.description)) {
            std::fprintf(stderr, "could not write %s\n", file.string().c_str());
            status = 1;
        }
    }
    return status;
}
