// File helpers of the simulated drives, tested on files of this machine.
#include "MediaFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Tamsel::Standin;

namespace fs = std::filesystem;

// A unit's asset list and its state downloads carry this time: two reads of
// one unchanged file must agree, whatever fraction of a second it was
// written at.
TEST(MediaFiles, AFileReadsTheSameWholeSecondOnEveryCall) {
    const fs::path File = fs::temp_directory_path() / ("mediafiles-" + std::to_string(::getpid()) + ".mp4");
    std::ofstream(File) << "frames";
    constexpr time_t Second = 1797262892;
    for (const long Nanoseconds : {0L, 1L, 500000000L, 999999999L}) {
        const timespec Times[2] = {{Second, Nanoseconds}, {Second, Nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, File.c_str(), Times, 0), 0);
        for (int Call = 0; Call < 100; ++Call)
            ASSERT_EQ(MediaFiles::ModifiedSeconds(File), Second) << Nanoseconds << " ns past, call " << Call;
    }
    fs::remove(File);
    EXPECT_EQ(MediaFiles::ModifiedSeconds(File), 0);
}
