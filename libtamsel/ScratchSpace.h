#pragma once
// A private folder under the system's temporary folder that backs the
// simulated drives of this process; removed when the process exits.

#include <filesystem>
#include <string>

namespace Tamsel::Standin {

class ScratchSpace {
public:
    ScratchSpace() = default;
    ~ScratchSpace() { RemoveAll(); }
    ScratchSpace(const ScratchSpace&) = delete;
    ScratchSpace& operator=(const ScratchSpace&) = delete;

    // A fresh, empty folder for one loaded network; the previous one is removed.
    // Empty on failure.
    std::filesystem::path NewNetworkFolder();
    void RemoveAll();

private:
    std::filesystem::path Root;
    std::filesystem::path Current;
    unsigned Count = 0;
};

} // namespace Tamsel::Standin
