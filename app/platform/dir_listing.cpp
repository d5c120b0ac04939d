#include "platform/dir_listing.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

DirEntry::Type typeOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return DirEntry::Type::Directory;
    if (S_ISREG(mode)) return DirEntry::Type::File;
    if (S_ISLNK(mode)) return DirEntry::Type::Link;
    return DirEntry::Type::Other;
}

DirEntry::Type typeOfDirent(unsigned char type) {
    switch (type) {
    case DT_DIR: return DirEntry::Type::Directory;
    case DT_REG: return DirEntry::Type::File;
    case DT_LNK: return DirEntry::Type::Link;
    default: return DirEntry::Type::Other;
    }
}

} // namespace

std::optional<std::vector<DirEntry>> listDirectory(const std::string &path) {
    DIR *d = ::opendir(path.c_str());
    if (!d) return std::nullopt;
    std::vector<DirEntry> entries;
    const int fd = ::dirfd(d);
    while (dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        DirEntry entry{e->d_name, typeOfDirent(e->d_type)};
        if (e->d_type == DT_UNKNOWN) { // some file systems do not say: ask without following links
            struct stat st {};
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            entry.type = typeOfMode(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(d);
    return entries;
}
