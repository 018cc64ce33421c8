#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// The names of an MP4 file's top-level boxes, in order: an ordinary MP4 has one "moov" index, a
// fragmented one "moof" boxes.
inline std::vector<std::string> TopLevelBoxes(const std::string &path)
{
    std::vector<std::string> names;
    std::ifstream file(path, std::ios::binary);
    unsigned char header[8];
    while (file.read(reinterpret_cast<char *>(header), sizeof header)) {
        const uint64_t size = (uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        names.emplace_back(reinterpret_cast<char *>(header) + 4, 4);
        if (size < 8) {
            break;
        }
        file.seekg(static_cast<std::streamoff>(size - 8), std::ios::cur);
    }
    return names;
}
