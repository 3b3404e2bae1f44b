#include "update/release_manifest.h"

#include "update/rfc3339.h"

namespace wexen::update {
namespace {

using nlohmann::json;

std::string not_set(std::string_view field) {
  return "the `" + std::string(field) + "` field was not set on the updater response";
}

std::string invalid(std::string_view field, std::string_view reason) {
  return "invalid value for `" + std::string(field) + "`: " + std::string(reason);
}

// A member that must be text when present; null counts as absent.
Result<std::optional<std::string>> optional_text(const json& object, std::string_view field) {
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail(invalid(field, "expected a string"));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

Result<ReleaseManifest> parse_release_manifest(std::string_view json_text) {
  const json document = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return fail("the updater response is not valid JSON");
  if (!document.is_object()) return fail("the updater response is not a JSON object");

  ReleaseManifest manifest;
  // `name` is the older spelling of `version`.
  const std::string_view version_field = document.contains("version") ? "version" : "name";
  WEXEN_TRY(version_text, optional_text(document, version_field));
  if (!*version_text) return fail(not_set("version"));
  auto version = parse_semver(**version_text);
  if (!version) return fail(invalid(version_field, version.error()));
  manifest.version_text = std::move(**version_text);
  manifest.version = std::move(*version);

  WEXEN_TRY(notes, optional_text(document, "notes"));
  manifest.notes = std::move(*notes);

  WEXEN_TRY(pub_date, optional_text(document, "pub_date"));
  if (*pub_date) {
    if (auto valid = check_rfc3339(**pub_date); !valid) {
      return fail(invalid("pub_date", valid.error()));
    }
  }
  manifest.pub_date = std::move(*pub_date);

  if (auto it = document.find("platforms"); it != document.end() && !it->is_null()) {
    if (!it->is_object()) return fail(invalid("platforms", "expected an object"));
    manifest.platforms = *it;
  }
  WEXEN_TRY(url, optional_text(document, "url"));
  manifest.url = std::move(*url);
  WEXEN_TRY(signature, optional_text(document, "signature"));
  manifest.signature = std::move(*signature);
  return manifest;
}

std::vector<std::string> update_platform_keys(const platform::PlatformFacts& facts) {
  const std::string os_arch = std::string(facts.os) + "-" + std::string(facts.arch);
  return {os_arch + "-" + std::string(facts.package_kind), os_arch};
}

Result<ReleaseDownload> pick_release_download(const ReleaseManifest& manifest,
                                              const std::vector<std::string>& keys) {
  if (!manifest.platforms) {
    if (!manifest.url) return fail(not_set("url"));
    if (!manifest.signature) return fail(not_set("signature"));
    return ReleaseDownload{*manifest.url, *manifest.signature};
  }
  for (const std::string& key : keys) {
    auto entry = manifest.platforms->find(key);
    if (entry == manifest.platforms->end()) continue;
    const std::string where = "platforms." + key;
    if (!entry->is_object()) return fail(invalid(where, "expected an object"));
    auto url = optional_text(*entry, "url");
    if (!url) return fail(invalid(where + ".url", "expected a string"));
    if (!*url) return fail(not_set(where + ".url"));
    auto signature = optional_text(*entry, "signature");
    if (!signature) return fail(invalid(where + ".signature", "expected a string"));
    if (!*signature) return fail(not_set(where + ".signature"));
    return ReleaseDownload{std::move(**url), std::move(**signature)};
  }
  std::string tried;
  for (const std::string& key : keys) {
    tried += (tried.empty() ? "" : ", ") + json(key).dump();
  }
  return fail("None of the fallback platforms `[" + tried +
              "]` were found in the response `platforms` object");
}

}  // namespace wexen::update
