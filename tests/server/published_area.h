#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace valmora::test {

// An update area published by kitforge from a client folder: the batch names of its manifest's
// entries and the content of each entry's client file, in manifest order.
struct PublishedArea {
    std::vector<std::string> names;
    std::vector<std::string> contents;
};

// Writes `files` below root/client ("empty.ini" empty, every other file "content of NAME"),
// publishes them with kitforge to root/area and reads the manifest back.
PublishedArea publishClientFiles(const std::filesystem::path& root,
                                 const std::vector<std::string>& files);

}  // namespace valmora::test
