#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/platform_facts.h"
#include "update/semver.h"

namespace wexen::update {

// Where one installer lives and how it was signed.
struct ReleaseDownload {
  std::string url;
  std::string signature;  // base64 of the minisign signature file
};

// The update manifest as the update server publishes it. Unknown keys are
// ignored; the download is chosen later, and only for a newer version.
struct ReleaseManifest {
  std::string version_text;  // as written, the form the pages see
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;      // checked RFC 3339 text
  std::optional<nlohmann::json> platforms;  // platform key to {url, signature}
  std::optional<std::string> url;           // used when `platforms` is absent
  std::optional<std::string> signature;     // used when `platforms` is absent
};

// Parses and checks the manifest text. Failures are the messages a check
// reports, for example "invalid value for `pub_date`: ...".
Result<ReleaseManifest> parse_release_manifest(std::string_view json_text);

// The platform keys this build looks for, most specific first:
// os-arch-package kind, then os-arch.
std::vector<std::string> update_platform_keys(const platform::PlatformFacts& facts);

// The first of `keys` present in `platforms`, or the top-level url and
// signature when the manifest has no `platforms`.
Result<ReleaseDownload> pick_release_download(const ReleaseManifest& manifest,
                                              const std::vector<std::string>& keys);

}  // namespace wexen::update
