#pragma once
// A removable drive for the emulated scanner inside the wine prefix: a
// temporary folder holding transfer.dat and Indata.dat, mapped to a free
// drive letter of type removable through wine's mount manager (what winecfg
// does), and unmapped again on Remove.
#include <cstddef>
#include <string>

namespace txemu {

class WineRemovableDrive {
public:
    WineRemovableDrive() = default;
    ~WineRemovableDrive() { Remove(); }
    WineRemovableDrive(const WineRemovableDrive&) = delete;
    WineRemovableDrive& operator=(const WineRemovableDrive&) = delete;

    // False with a reason in *error when the drive could not be made.
    bool Create(size_t transferSize, size_t indataSize, std::string* error);
    void Remove();

    // "R:\"
    std::string Root() const;
    // The backing folder as a path of this process, ending in a backslash.
    const std::string& Folder() const { return m_folder; }

private:
    bool Define(char letter, const std::string& unixPath);
    bool Undefine(char letter);

    char m_letter = 0;
    std::string m_folder;
};

// Writes a file of n bytes filled with b; false when it cannot.
bool WriteFilledFile(const std::string& path, size_t n, unsigned char b);

}  // namespace txemu
