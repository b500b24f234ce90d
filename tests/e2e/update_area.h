#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace valmora::test {

struct EntryOptions {
    bool critical = false;
    bool once = false;
    double timestamp = 1000.0;
    bool withLength = false;  // also publish the file's own length
    std::int64_t size = 0;    // the size the manifest gives; 0: the object's real size
};

// An update area written by hand, for tests that need exact control over files.xml.
class UpdateArea {
  public:
    explicit UpdateArea(std::filesystem::path folder);

    // Publishes `content` as the object of `manifestPath` ("\" separators) with an entry.
    UpdateArea& add(const std::string& manifestPath, const std::string& content,
                    EntryOptions options = {});
    // Writes files.xml from the entries added so far.
    void writeManifest() const;
    // The object file of an entry.
    std::filesystem::path objectPath(const std::string& manifestPath) const;

    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::vector<std::string> elements_;
};

std::string md5Hex(const std::string& content);
std::string timestampHex(double value);

}  // namespace valmora::test
