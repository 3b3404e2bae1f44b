#include "update/update_check.h"

#include <array>
#include <mutex>
#include <optional>
#include <utility>

#include "base/version.h"
#include "platform/platform_facts.h"
#include "update/release_manifest.h"

namespace wexen::update {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A manifest is a few lines of JSON; an endless answer must not fill the
// launcher's memory.
constexpr std::size_t kManifestLimitBytes = 1024 * 1024;
constexpr std::string_view kManifestTooLarge =
    "The update manifest is larger than 1 MiB and was not read";

// The outcome of asking the endpoints: a manifest, or "nothing newer" (204).
struct FetchOutcome {
  std::optional<ReleaseManifest> manifest;
};

// Asks each endpoint in turn until one answers with a manifest or with
// 204 No Content, the server's way to say that nothing is newer
// (https://www.rfc-editor.org/rfc/rfc9110#section-15.3.5). An endpoint that
// cannot be reached, answers with a status outside 2xx or sends no valid
// manifest gives way to the next. When none answers, the check fails with
// the last download or manifest error seen, else with a general message.
Result<FetchOutcome> fetch_manifest(const UpdaterSettings& settings,
                                    const UpdateHttpOptions& http) {
  std::optional<std::string> last_error;
  for (const std::string& endpoint : settings.endpoints) {
    auto answer = http_get(expand_endpoint(endpoint, kAppVersion), "application/json", http,
                           {kManifestLimitBytes, kManifestTooLarge});
    if (!answer) {
      last_error = answer.error();
      continue;
    }
    if (answer->status == 204) return FetchOutcome{};
    if (answer->status < 200 || answer->status > 299) continue;
    const std::string_view text(reinterpret_cast<const char*>(answer->body.data()),
                                answer->body.size());
    auto manifest = parse_release_manifest(text);
    if (manifest) return FetchOutcome{std::move(*manifest)};
    last_error = manifest.error();
  }
  if (last_error) return fail(*last_error);
  return fail("Could not fetch a valid release JSON from the remote");
}

}  // namespace

std::string expand_endpoint(std::string_view endpoint, std::string_view current_version) {
  const platform::PlatformFacts& facts = platform::platform_facts();
  const std::array<std::pair<std::string_view, std::string_view>, 4> values = {{
      {"current_version", current_version},
      {"target", facts.os},
      {"arch", facts.arch},
      {"bundle_type", facts.package_kind},
  }};
  std::string out(endpoint);
  for (const auto& [name, value] : values) {
    const std::string plain = "{{" + std::string(name) + "}}";
    replace_all(out, plain, value);
    // An endpoint that went through a URL serializer carries the braces
    // percent-encoded, in either case of hex digits.
    replace_all(out, "%7B%7B" + std::string(name) + "%7D%7D", value);
    replace_all(out, "%7b%7b" + std::string(name) + "%7d%7d", value);
  }
  return out;
}

Result<UpdateInfo> check_for_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                                    const UpdateHttpOptions& http) {
  // The launcher's own version, which a manifest must beat; a build whose
  // version does not parse cannot judge any.
  UpdateInfo info;
  info.current = std::string(kAppVersion);
  auto current = parse_semver(kAppVersion);
  if (!current) return fail("The launcher's own version is not valid: " + current.error());

  // Without endpoints there is nowhere to look.
  if (settings.endpoints.empty()) return fail("Updater does not have any endpoints set.");

  // A failed fetch fails the whole check and leaves the slot as it was.
  WEXEN_TRY(fetched, fetch_manifest(settings, http));

  // Ignore a manifest whose version is not newer than ours: an equal or
  // older one is "nothing newer". A newer one must offer a download for this
  // platform, else the check fails.
  std::optional<FoundUpdate> found;
  if (const auto& manifest = fetched->manifest;
      manifest && compare_versions(manifest->version, *current) > 0) {
    WEXEN_TRY(download,
              pick_release_download(*manifest, update_platform_keys(platform::platform_facts())));
    found = FoundUpdate{.version = manifest->version_text,
                        .notes = manifest->notes,
                        .pub_date = manifest->pub_date,
                        .url = std::move(download->url),
                        .signature = std::move(download->signature)};
  }

  // The page's answer is taken from the update before the slot takes it
  // over.
  if (found) {
    info.available = true;
    info.version = found->version;
    info.notes = found->notes;
  }

  // Every completed check replaces what the slot held, also with "nothing
  // newer", and counts itself, so that an install running meanwhile knows
  // a newer judgement came in.
  {
    std::lock_guard lock(pending.mutex);
    pending.update = std::move(found);
    ++pending.checks_finished;
  }
  return info;
}

Result<UpdateInfo> check_app_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                                    const UpdateHttpOptions& http) {
  return check_for_update(pending, settings, http);
}

}  // namespace wexen::update
