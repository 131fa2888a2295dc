/*
 * Decides which file names count as media or sidecars, builds asset metadata from fixed defaults
 * overlaid with a JSON sidecar, and digests and timestamps files. Read ties the pieces together.
 * It starts from Defaults, takes the container format and size from the file itself, then lets
 * WithFields apply whatever sidecar keys are present. Checksum and ModifiedSeconds read the file
 * on their own and report an empty string or 0 rather than throwing.
 */
#include "MediaFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <sys/stat.h>

namespace Tamsel::Standin::MediaFiles {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string S) {
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return std::tolower(C); });
    return S;
}

bool EndsWith(const std::string& S, const std::string& Suffix) {
    return S.size() >= Suffix.size() && S.compare(S.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

// Gives the lowercased text after the last dot. "clip.MP4" gives "mp4", "a.tar.gz" gives "gz", and
// "README" or "name." gives an empty string.
std::string Extension(const std::string& FileName) {
    const auto Dot = FileName.rfind('.');
    return Dot == std::string::npos ? std::string() : Lower(FileName.substr(Dot + 1));
}

} // namespace

bool IsSidecar(const std::string& FileName) {
    return EndsWith(FileName, SidecarSuffix);
}

bool IsMedia(const std::string& FileName) {
    static const char* const Kinds[] = {"mp4", "mov", "mxf", "mkv", "avi",  "m4v", "mpg",  "mpeg", "ts", "webm",
                                        "wav", "mp3", "png", "jpg", "jpeg", "tif", "tiff", "exr",  "dpx"};
    // Sidecars are rejected by name before any extension test, so "clip.mp4.meta.json" is never
    // media.
    if (IsSidecar(FileName))
        return false;
    const std::string Ext = Extension(FileName);
    // The extension is lowercased first, so "CLIP.MOV" matches "mov", while a name with no
    // extension matches nothing.
    return std::find(std::begin(Kinds), std::end(Kinds), Ext) != std::end(Kinds);
}

// Appends to the whole name, extension included: "a/clip.mp4" gives "a/clip.mp4.meta.json".
fs::path SidecarOf(const fs::path& File) {
    return fs::path(File.string() + SidecarSuffix);
}

AssetMetadata Defaults(const std::string& UnitPath) {
    AssetMetadata M{};
    M.FilePath = UnitPath;
    M.VideoFormat = "h264";
    M.AudioFormat = "aac";
    M.Resolution = Size2D{1920, 1080};
    M.VBitrate = 8000000;
    M.ABitrate = 192000;
    M.ASampleRate = 48000;
    M.AChannels = 2;
    M.FPS = 25;
    M.Duration = 30000;
    return M;
}

namespace {
// An absent key leaves the field as it was. A present key of the wrong type throws from get.
template <class T> void Take(const nlohmann::json& J, const char* Key, T& Field) {
    if (J.contains(Key))
        Field = J.at(Key).get<T>();
}
} // namespace

// Works on its own copy, so a throw part way through leaves the caller's value untouched. Width
// and height are separate keys, so a sidecar giving only width keeps the default height of 1080.
AssetMetadata WithFields(AssetMetadata M, const nlohmann::json& J) {
    Take(J, "videoFormat", M.VideoFormat);
    Take(J, "audioFormat", M.AudioFormat);
    Take(J, "containerFormat", M.ContainerFormat);
    Take(J, "width", M.Resolution.Width);
    Take(J, "height", M.Resolution.Height);
    Take(J, "videoBitrate", M.VBitrate);
    Take(J, "audioBitrate", M.ABitrate);
    Take(J, "audioSampleRate", M.ASampleRate);
    Take(J, "audioChannels", M.AChannels);
    Take(J, "fps", M.FPS);
    Take(J, "durationMs", M.Duration);
    return M;
}

std::optional<AssetMetadata> Read(const fs::path& File, const std::string& UnitPath) {
    std::error_code Ec;
    // The error_code overload does not throw. A missing path or a directory yields null.
    if (!fs::is_regular_file(File, Ec))
        return std::nullopt;
    AssetMetadata M = Defaults(UnitPath);
    const std::string Ext = Extension(File.filename().string());
    // "clip" with no dot reports "unknown". A sidecar "containerFormat" still overrides this,
    // because WithFields runs afterwards.
    M.ContainerFormat = Ext.empty() ? "unknown" : Ext;
    const auto Size = fs::file_size(File, Ec);
    // If the size cannot be read it is reported as 0.
    M.TotalSize = Ec ? 0 : Size;

    std::ifstream In(SidecarOf(File));
    if (In) {
        try {
            // parse also throws a nlohmann::json::exception for text that is not JSON, so that
            // case is caught here too. Because the assignment never happens, no field is partly
            // overwritten.
            M = WithFields(M, nlohmann::json::parse(In));
        } catch (const nlohmann::json::exception&) {
            // A broken sidecar leaves the defaults, all of them.
        }
    }
    return M;
}

std::string Checksum(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    if (!In)
        return {};
    // 64-bit FNV-1a over the bytes, twice with different seeds for 128 bits.
    uint64_t A = 0xcbf29ce484222325ULL, B = 0x84222325cbf29ce4ULL;
    char Buffer[8192];
    // read fails on the last short chunk, but gcount still holds its bytes. A 10000-byte file runs
    // 8192 bytes, then 1808, then stops when gcount is 0.
    while (In.read(Buffer, sizeof Buffer) || In.gcount() > 0) {
        for (std::streamsize I = 0; I < In.gcount(); ++I) {
            const auto Byte = static_cast<unsigned char>(Buffer[I]);
            A = (A ^ Byte) * 0x100000001b3ULL;
            B = (B ^ Byte) * 0x100000001b3ULL;
        }
    }
    std::ostringstream Out;
    // Each half is zero-padded to 16 hex digits, so the digest always has 32 characters.
    Out << std::hex << std::setfill('0') << std::setw(16) << A << std::setw(16) << B;
    return Out.str();
}

int64_t ModifiedSeconds(const fs::path& File) {
    // The file's own whole second: a conversion from the file clock through
    // two separate now() readings could land on either side of a second.
    struct stat Status {};
    // stat fails for a missing or unreadable path, and that case reports 0.
    if (::stat(File.c_str(), &Status) != 0)
        return 0;
    return int64_t(Status.st_mtime);
}

} // namespace Tamsel::Standin::MediaFiles
