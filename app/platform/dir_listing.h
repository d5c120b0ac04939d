#pragma once
// A folder's direct entries as the file system lists them, without following symbolic links:
// a link is reported as a link, whatever it points to (or whether it points anywhere).
#include <optional>
#include <string>
#include <vector>

struct DirEntry {
    enum class Type { Directory, File, Link, Other };
    std::string name;
    Type type = Type::Other;
};

// Every entry but "." and "..", in readdir order; nullopt when the folder cannot be listed.
std::optional<std::vector<DirEntry>> listDirectory(const std::string &path);
