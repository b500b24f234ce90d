#pragma once

#include "client_folder.h"
#include "publish_options.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace valmora::kitforge {

// A publish refused before anything was written; `problems` says why, one line each.
class PublishRefused : public std::runtime_error {
  public:
    explicit PublishRefused(std::vector<std::string> problems);
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    std::vector<std::string> problems_;
};

// Checks the folders and the --self file of `options`; throws PublishRefused.
void checkFolders(const PublishOptions& options);

// Checks that every listed file can be published so that the launcher gets it back under the
// same name, and that no object would land on another file of the area; throws PublishRefused.
void checkClientNames(const ClientListing& listing, const PublishOptions& options);

}  // namespace valmora::kitforge
