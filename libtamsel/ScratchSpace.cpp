/*
 * Keeps a per-process root folder, created with mkdtemp on the first request, in which each loaded
 * network gets a numbered folder. Asking for a new folder deletes the previous one. RemoveAll,
 * which the destructor also calls, deletes the root and forgets both paths.
 */
#include "ScratchSpace.h"

#include <cstdlib>
#include <vector>

namespace Tamsel::Standin {

namespace fs = std::filesystem;

fs::path ScratchSpace::NewNetworkFolder() {
    std::error_code Ec;
    if (Root.empty()) {
        std::string Pattern = (fs::temp_directory_path(Ec) / "tamsel-sim-XXXXXX").string();
        std::vector<char> Buffer(Pattern.begin(), Pattern.end());
        Buffer.push_back('\0');
        if (!mkdtemp(Buffer.data()))
            return {};
        Root = Buffer.data();
    }
    if (!Current.empty())
        fs::remove_all(Current, Ec);
    Current = Root / ("network-" + std::to_string(++Count));
    fs::create_directories(Current, Ec);
    return Ec ? fs::path() : Current;
}

void ScratchSpace::RemoveAll() {
    if (Root.empty())
        return;
    std::error_code Ec;
    fs::remove_all(Root, Ec);
    Root.clear();
    Current.clear();
}

} // namespace Tamsel::Standin
