// TempFolder: a new, empty folder for one test under $TMPDIR (or /tmp),
// removed with everything in it when the object goes, even where a test
// took away the permissions of its files or subfolders.
#ifndef TAVU_TESTS_TEST_SUPPORT_TEMP_FOLDER_H
#define TAVU_TESTS_TEST_SUPPORT_TEMP_FOLDER_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace test_support {

// The names of everything in a folder but "." and "..", sorted.
inline std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class TempFolder {
public:
    // The folder's name starts with prefix and ends in six random characters.
    explicit TempFolder(const char* prefix = "tavu_test")
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/" + prefix + "_XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr)
            fPath = pattern;
    }
    ~TempFolder()
    {
        if (fPath.empty())
            return;
        nftw(fPath.c_str(), AllowAll, 16, FTW_PHYS);
        nftw(fPath.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when the folder could not be made (Path() is then "").
    bool Ok() const { return !fPath.empty(); }
    const std::string& Path() const { return fPath; }
    // The path of name inside the folder.
    std::string Path(const std::string& name) const { return fPath + "/" + name; }
    std::string File(const std::string& name) const { return Path(name); }

    // The names of everything in the folder, hidden names included, sorted.
    std::vector<std::string> Files() const { return FolderEntries(fPath); }

private:
    static int AllowAll(const char* path, const struct stat* info, int type, struct FTW*)
    {
        if (type == FTW_D || type == FTW_DNR)
            chmod(path, (info->st_mode & 07777) | 0700);
        return 0;
    }
    static int Remove(const char* path, const struct stat*, int, struct FTW*)
    {
        std::remove(path);
        return 0;
    }

    std::string fPath;
};

} // namespace test_support

#endif // TAVU_TESTS_TEST_SUPPORT_TEMP_FOLDER_H
