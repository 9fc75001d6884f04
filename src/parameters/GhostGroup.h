#pragma once
// An ordered, named list of shared ghosts. A group is a value: copies share
// the ghost objects, each group object has its own id, and equality looks at
// the ghost pointers and the name only.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Ghost;

class GhostGroup {
public:
    GhostGroup();
    explicit GhostGroup(std::string name);
    GhostGroup(const GhostGroup& other);
    GhostGroup& operator=(const GhostGroup& other);
    ~GhostGroup();

    bool operator==(const GhostGroup& other) const;

    int getId() const { return id; }
    std::string getName() const { return name; }
    void setName(std::string newName) { name = std::move(newName); }
    std::size_t size() const { return ghosts.size(); }
    std::vector<std::shared_ptr<Ghost>> getGhosts() const { return ghosts; }
    std::shared_ptr<Ghost> getGhost(int index) const;

    void addGhost(std::shared_ptr<Ghost> ghost);
    void deleteGhost(int index);
    bool removeGhost(const Ghost* ghost);
    void clearGhosts() { ghosts.clear(); }
    // Puts the ghost just before the entry that stood at index; a ghost from
    // outside the group is copied in, never shared.
    void moveGhostTo(std::shared_ptr<Ghost> ghost, int index);

    std::vector<std::shared_ptr<Ghost>> ghosts;
    std::string name = "Untitled Ghost Group";

private:
    int id;
};
