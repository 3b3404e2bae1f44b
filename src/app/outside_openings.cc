#include "app/outside_openings.h"

#include "url/url.h"

namespace wexen::app {
namespace {

// Addresses are compared in their parsed form: the engine and the page may
// write the same address differently.
std::string comparable(std::string_view address) {
  const auto parsed = url::parse(address);
  return parsed ? parsed->href() : std::string();
}

}  // namespace

void OutsideOpenings::press() {
  press_pending_ = true;
  opening_allowed_ = false;
  mail_allowed_ = false;
  aims_.clear();
}

void OutsideOpenings::press_reached_top_page(std::string_view aim, bool frame_had_focus) {
  // Only a press that the window saw counts: the page cannot make one.
  if (!press_pending_) return;
  press_pending_ = false;
  opening_allowed_ = true;
  mail_allowed_ = !frame_had_focus;
  aims_.clear();
  if (std::string address = comparable(aim); !address.empty()) aims_.insert(std::move(address));
}

void OutsideOpenings::top_page_navigates(std::string_view address) {
  if (!opening_allowed_) return;
  if (std::string parsed = comparable(address); !parsed.empty()) aims_.insert(std::move(parsed));
}

bool OutsideOpenings::aims_at(std::string_view address) const {
  return opening_allowed_ && aims_.contains(comparable(address));
}

bool OutsideOpenings::take(std::string_view address) {
  if (!opening_allowed_) return false;
  const auto parsed = url::parse(address);
  if (!parsed) return false;
  const bool aimed = aims_.contains(parsed->href());
  if (!aimed && !(mail_allowed_ && parsed->scheme() == "mailto")) return false;
  opening_allowed_ = false;
  mail_allowed_ = false;
  aims_.clear();
  return true;
}

}  // namespace wexen::app
