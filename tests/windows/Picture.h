// Window pictures as the editor test takes them: 0x00RRGGBB pixels, rows top
// down, kept on disk as 24-bit BMP files so any image tool can open them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// False when the file cannot be written.
bool writePictureBmp(const Picture& picture, const std::string& path);
// False when the file is missing or not a 24-bit uncompressed BMP.
bool readPictureBmp(const std::string& path, Picture& picture);

// Empty when both files hold the same pixels, else how many pixels differ,
// the box around them and the largest difference of one colour channel.
std::string comparePictureFiles(const std::string& pathA, const std::string& pathB);
