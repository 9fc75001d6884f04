#include "gpu/MeshData.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "core/Messages.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

namespace {

// The OBJ reader's own notion of blanks and line ends.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r' || c == '\f' || c == '\0'; }

bool isShortLineElement(std::string_view statement)
{
    while (!statement.empty() && isBlank(statement.front()))
        statement.remove_prefix(1);
    if (statement.empty() || statement[0] != 'l' || (statement.size() > 1 && !isBlank(statement[1])))
        return false;
    int vertices = 0;
    bool inToken = false;
    for (char c : statement.substr(1)) {
        if (isBlank(c)) {
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            ++vertices;
        }
    }
    return vertices < 2;
}

// The mesh library's OBJ reader writes past its vertex array when a line
// element names a single vertex. Such an element is malformed anyway (a line
// needs two ends), so a file holding one is refused before it is read.
bool hasOneVertexLineElement(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::string statement;
    for (char c : text) {
        if (!isLineEnd(c)) {
            statement += c;
            continue;
        }
        while (!statement.empty() && isBlank(statement.back()))
            statement.pop_back();
        // A backslash at the end of a line continues the statement.
        if (!statement.empty() && statement.back() == '\\') {
            statement.back() = ' ';
            continue;
        }
        if (isShortLineElement(statement))
            return true;
        statement.clear();
    }
    return isShortLineElement(statement);
}

} // namespace

std::optional<MeshData> readMeshFile(const std::filesystem::path& file)
{
    const std::string title = "MeshVK::MeshVK()";
    const std::string name = file.string();

    if (!std::filesystem::exists(file))
        sendMessage(ErrorPopup, title, "File does not exist: " + name);

    if (hasOneVertexLineElement(file)) {
        sendMessage(ErrorPopup, title, "Line element with fewer than two vertices in the mesh: " + name);
        return std::nullopt;
    }

    // Assimp keeps process-wide state in its file opening: two imports side
    // by side race on it, so imports (the importer's whole life) never
    // overlap.
    static std::mutex importMutex;
    std::lock_guard importing(importMutex);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(name, aiProcess_Triangulate);
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || scene->mRootNode == nullptr) {
        sendMessage(ErrorPopup, title, std::string("Assimp error: ") + importer.GetErrorString() + ", File: " + name);
        return std::nullopt;
    }
    if (scene->mNumMeshes == 0 || scene->mMeshes == nullptr) {
        sendMessage(ErrorPopup, title, "No meshes found in the file: " + name);
        return std::nullopt;
    }

    const aiMesh* mesh = scene->mMeshes[0];
    bool usable = true;
    if (mesh->mNumFaces == 0) {
        sendMessage(ErrorPopup, title, "No faces found in the mesh: " + name);
        usable = false;
    }
    if (mesh->mNumVertices == 0) {
        sendMessage(ErrorPopup, title, "No vertices found in the mesh: " + name);
        usable = false;
    }
    if (!usable)
        return std::nullopt;

    MeshData data;
    data.vertices.reserve(mesh->mNumVertices);
    const aiVector3D* uv = mesh->mTextureCoords[0];
    for (unsigned int i = 0; i < mesh->mNumVertices; ++i) {
        const aiVector3D& p = mesh->mVertices[i];
        data.vertices.push_back({p.x, p.y, p.z, uv ? uv[i].x : 0.0f, uv ? uv[i].y : 0.0f});
    }
    for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        // Triangulation leaves points and lines as they are; the draw is a
        // triangle list, so only triangles are taken.
        if (face.mNumIndices != 3)
            continue;
        for (unsigned int k = 0; k < 3; ++k) {
            if (face.mIndices[k] >= mesh->mNumVertices) {
                sendMessage(ErrorPopup, title, "Vertex index out of range in the mesh: " + name);
                return std::nullopt;
            }
            data.indices.push_back(face.mIndices[k]);
        }
    }
    if (data.indices.empty()) {
        sendMessage(ErrorPopup, title, "No faces found in the mesh: " + name);
        return std::nullopt;
    }
    return data;
}
