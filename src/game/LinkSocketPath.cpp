/*
 * Derives the plugin socket's path from XDG_RUNTIME_DIR. It accepts only an absolute path to a
 * real folder owned by the effective user, with no group or other permission bits; anything else
 * yields an empty path and a problem text.
 */
#include "game/LinkSocketPath.h"

#include "game/LinkProtocol.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string LinkSocketPath(std::string& problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        problem = "XDG_RUNTIME_DIR is not set to a folder";
        return {};
    }
    const std::string folder = runtime;
    struct stat info {};
    // lstat doesn't follow symbolic links, so a link pointing at a folder fails the directory
    // check.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        problem = "the runtime folder " + folder + " does not exist";
        return {};
    }
    if (info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = "the runtime folder " + folder + " is not private to this user";
        return {};
    }
    problem.clear();
    return folder + '/' + LinkProtocol::kSocketName;
}
