// A fresh folder under the system's temporary one, removed with all it holds
// when the object goes: where a test, a fuzz target or a staging helper puts
// its files.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

class TempDir {
public:
    TempDir() {
        // A random name, taken only when create_directory makes it new (as
        // mkdtemp does, which MinGW lacks).
        const std::filesystem::path parent = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "rj-test-%08x%08x", random(), random());
            std::error_code error;
            if (std::filesystem::create_directory(parent / name, error)) {
                m_Path = (parent / name).string();
                return;
            }
            if (error)
                throw std::filesystem::filesystem_error("cannot make a temporary folder",
                                                        parent / name, error);
        }
        throw std::runtime_error("no fresh temporary folder in " + parent.string());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
