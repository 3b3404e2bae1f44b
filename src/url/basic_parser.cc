// The basic URL parser: one method per state of the state machine, named
// after the state, with the numbered steps marked.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "url/code_points.h"
#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/special_schemes.h"
#include "url/url.h"

namespace wexen::url {
namespace {

constexpr int kEof = -1;

// A Windows drive letter: an ASCII alpha followed by ":" or "|"; the
// normalized form has ":".
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// A string starts with a Windows drive letter when its first two code points
// are one and the third, if any, ends the segment.
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// "." and its percent-encoded forms.
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ascii_ignoring_case(segment, "%2e");
}

// ".." and its percent-encoded forms.
bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ascii_ignoring_case(segment, ".%2e") ||
         equals_ascii_ignoring_case(segment, "%2e.") ||
         equals_ascii_ignoring_case(segment, "%2e%2e");
}

// Input with leading and trailing C0 controls and spaces removed.
std::string_view strip_c0_control_or_space(std::string_view input) {
  while (!input.empty() && is_c0_control_or_space(static_cast<unsigned char>(input.front())))
    input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(static_cast<unsigned char>(input.back())))
    input.remove_suffix(1);
  return input;
}

}  // namespace

class BasicParser {
 public:
  BasicParser(std::string input, const Url* base, Url& url, std::optional<State> state_override)
      : input_(std::move(input)),
        base_(base),
        url_(url),
        state_override_(state_override),
        state_(state_override.value_or(State::scheme_start)) {}

  // 9. Runs the state machine until the end of input; false on failure.
  bool run() {
    for (;;) {
      switch (step()) {
        case Step::next:
          break;
        case Step::done:
          return true;
        case Step::failure:
          return false;
      }
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return true;
      ++pointer_;
    }
  }

 private:
  // What a state's steps end with: go on with the next code point, "return"
  // (only with a state override) or "return failure".
  enum class Step { next, done, failure };

  // The code point the pointer points to, kEof past the end.
  int c() const {
    if (pointer_ < 0 || pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return kEof;
    return static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]);
  }

  // The code points after the pointer.
  std::string_view remaining() const {
    const auto from = static_cast<std::size_t>(pointer_ + 1);
    return from >= input_.size() ? std::string_view() : std::string_view(input_).substr(from);
  }

  // The code points from the pointer to the end of input.
  std::string_view from_pointer() const {
    const auto from = static_cast<std::size_t>(pointer_ < 0 ? 0 : pointer_);
    return from >= input_.size() ? std::string_view() : std::string_view(input_).substr(from);
  }

  bool remaining_starts_with(char ch) const {
    const std::string_view rest = remaining();
    return !rest.empty() && rest.front() == ch;
  }

  bool url_is_special() const { return is_special_scheme(url_.scheme_); }
  bool has_override() const { return state_override_.has_value(); }

  // c ends an authority, host or port: EOF, "/", "?", "#", or "\" in a
  // special URL.
  bool at_authority_end() const {
    const int ch = c();
    return ch == kEof || ch == '/' || ch == '?' || ch == '#' || (url_is_special() && ch == '\\');
  }

  void set_host(const Host& host) {
    url_.host_ = host.serialized;
    url_.host_kind_ = host.kind;
  }
  void set_empty_host() {
    url_.host_ = std::string();
    url_.host_kind_ = HostKind::empty;
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.host_kind_ = base_->host_kind_;
    url_.port_ = base_->port_;
  }
  void copy_path_from_base() {
    url_.path_ = base_->path_;
    url_.opaque_path_ = base_->opaque_path_;
  }

  // Shorten a URL's path: drop its last segment, except that a file URL
  // keeps a lone normalized drive letter ("file:///C:/.." stays at C:).
  void shorten_path() {
    std::vector<std::string>& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
      return;
    if (!path.empty()) path.pop_back();
  }

  Step step() {
    switch (state_) {
      case State::scheme_start:
        return scheme_start_state();
      case State::scheme:
        return scheme_state();
      case State::no_scheme:
        return no_scheme_state();
      case State::special_relative_or_authority:
        return special_relative_or_authority_state();
      case State::path_or_authority:
        return path_or_authority_state();
      case State::relative:
        return relative_state();
      case State::relative_slash:
        return relative_slash_state();
      case State::special_authority_slashes:
        return special_authority_slashes_state();
      case State::special_authority_ignore_slashes:
        return special_authority_ignore_slashes_state();
      case State::authority:
        return authority_state();
      case State::host:
      case State::hostname:
        return host_state();
      case State::port:
        return port_state();
      case State::file:
        return file_state();
      case State::file_slash:
        return file_slash_state();
      case State::file_host:
        return file_host_state();
      case State::path_start:
        return path_start_state();
      case State::path:
        return path_state();
      case State::opaque_path:
        return opaque_path_state();
      case State::query:
        return query_state();
      case State::fragment:
        return fragment_state();
    }
    return Step::failure;
  }

  Step scheme_start_state() {
    const int ch = c();
    // 1. An ASCII alpha starts the scheme.
    if (ch != kEof && is_ascii_alpha(static_cast<unsigned char>(ch))) {
      buffer_.push_back(static_cast<char>(to_ascii_lower(static_cast<unsigned char>(ch))));
      state_ = State::scheme;
      return Step::next;
    }
    // 2. Anything else means there is no scheme.
    if (!has_override()) {
      state_ = State::no_scheme;
      --pointer_;
      return Step::next;
    }
    // 3.
    return Step::failure;
  }

  Step scheme_state() {
    const int ch = c();
    // 1.
    if (ch != kEof && (is_ascii_alphanumeric(static_cast<unsigned char>(ch)) || ch == '+' ||
                       ch == '-' || ch == '.')) {
      buffer_.push_back(static_cast<char>(to_ascii_lower(static_cast<unsigned char>(ch))));
      return Step::next;
    }
    // 2.
    if (ch == ':') {
      // 2.1. A state override may not move a URL between special and not
      // special, nor give a file URL credentials, a port or an empty host.
      if (has_override()) {
        if (url_is_special() != is_special_scheme(buffer_)) return Step::done;
        if ((url_.has_credentials() || url_.port_) && buffer_ == "file") return Step::done;
        if (url_.scheme_ == "file" && url_.host_ && url_.host_->empty()) return Step::done;
      }
      // 2.2.
      url_.scheme_ = buffer_;
      // 2.3.
      if (has_override()) {
        if (url_.port_ && url_.port_ == default_port(url_.scheme_)) url_.port_.reset();
        return Step::done;
      }
      // 2.4.
      buffer_.clear();
      if (url_.scheme_ == "file") {
        // 2.5.
        state_ = State::file;
      } else if (url_is_special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
        // 2.6. A relative reference in the base's own special scheme.
        state_ = State::special_relative_or_authority;
      } else if (url_is_special()) {
        // 2.7.
        state_ = State::special_authority_slashes;
      } else if (remaining_starts_with('/')) {
        // 2.8.
        state_ = State::path_or_authority;
        ++pointer_;
      } else {
        // 2.9. An opaque path ("mailto:", "data:").
        url_.path_.assign(1, std::string());
        url_.opaque_path_ = true;
        state_ = State::opaque_path;
      }
      return Step::next;
    }
    // 3. Not a scheme after all: start over without one.
    if (!has_override()) {
      buffer_.clear();
      state_ = State::no_scheme;
      pointer_ = -1;
      return Step::next;
    }
    // 4.
    return Step::failure;
  }

  Step no_scheme_state() {
    const int ch = c();
    // 1. Without a scheme there must be a base, and a base with an opaque
    // path only takes a fragment.
    if (base_ == nullptr || (base_->opaque_path_ && ch != '#')) return Step::failure;
    // 2.
    if (base_->opaque_path_ && ch == '#') {
      url_.scheme_ = base_->scheme_;
      copy_path_from_base();
      url_.query_ = base_->query_;
      url_.fragment_ = std::string();
      state_ = State::fragment;
    } else if (base_->scheme_ != "file") {
      // 3.
      state_ = State::relative;
      --pointer_;
    } else {
      // 4.
      state_ = State::file;
      --pointer_;
    }
    return Step::next;
  }

  Step special_relative_or_authority_state() {
    // 1.
    if (c() == '/' && remaining_starts_with('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      // 2.
      state_ = State::relative;
      --pointer_;
    }
    return Step::next;
  }

  Step path_or_authority_state() {
    // 1.
    if (c() == '/') {
      state_ = State::authority;
    } else {
      // 2.
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  Step relative_state() {
    // 1-2. (The base's scheme is not "file" here.)
    url_.scheme_ = base_->scheme_;
    const int ch = c();
    if (ch == '/') {
      // 3.
      state_ = State::relative_slash;
    } else if (url_is_special() && ch == '\\') {
      // 4.
      state_ = State::relative_slash;
    } else {
      // 5.1. Everything but the fragment comes from the base.
      copy_authority_from_base();
      copy_path_from_base();
      url_.query_ = base_->query_;
      if (ch == '?') {
        // 5.2.
        url_.query_ = std::string();
        state_ = State::query;
      } else if (ch == '#') {
        // 5.3.
        url_.fragment_ = std::string();
        state_ = State::fragment;
      } else if (ch != kEof) {
        // 5.4. A relative path replaces the base's last segment.
        url_.query_.reset();
        shorten_path();
        state_ = State::path;
        --pointer_;
      }
    }
    return Step::next;
  }

  Step relative_slash_state() {
    const int ch = c();
    if (url_is_special() && (ch == '/' || ch == '\\')) {
      // 1.
      state_ = State::special_authority_ignore_slashes;
    } else if (ch == '/') {
      // 2.
      state_ = State::authority;
    } else {
      // 3. An absolute path on the base's authority.
      copy_authority_from_base();
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  Step special_authority_slashes_state() {
    // 1.
    if (c() == '/' && remaining_starts_with('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      // 2.
      state_ = State::special_authority_ignore_slashes;
      --pointer_;
    }
    return Step::next;
  }

  Step special_authority_ignore_slashes_state() {
    // 1. Any number of "/" and "\" before a special URL's authority.
    const int ch = c();
    if (ch != '/' && ch != '\\') {
      state_ = State::authority;
      --pointer_;
    }
    // 2. (A validation error otherwise.)
    return Step::next;
  }

  Step authority_state() {
    const int ch = c();
    // 1. An "@" ends the user info; only the last "@" counts, earlier ones
    // become part of it.
    if (ch == '@') {
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char code_point : buffer_) {
        if (code_point == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
        append_percent_encoded(target, std::string_view(&code_point, 1), EncodeSet::userinfo);
      }
      buffer_.clear();
      return Step::next;
    }
    // 2. The end of the authority: go back and read the host.
    if (at_authority_end()) {
      if (at_sign_seen_ && buffer_.empty()) return Step::failure;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
      return Step::next;
    }
    // 3.
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  Step host_state() {
    const int ch = c();
    // 1.
    if (has_override() && url_.scheme_ == "file") {
      --pointer_;
      state_ = State::file_host;
      return Step::next;
    }
    // 2. A ":" outside brackets ends the host and starts the port.
    if (ch == ':' && !inside_brackets_) {
      if (buffer_.empty()) return Step::failure;
      if (state_override_ == State::hostname) return Step::failure;
      const std::optional<Host> host = parse_host(buffer_, !url_is_special());
      if (!host) return Step::failure;
      set_host(*host);
      buffer_.clear();
      state_ = State::port;
      return Step::next;
    }
    // 3.
    if (at_authority_end()) {
      --pointer_;
      // 3.1. A special URL needs a host.
      if (url_is_special() && buffer_.empty()) return Step::failure;
      // 3.2. An empty host cannot carry credentials or a port.
      if (has_override() && buffer_.empty() && (url_.has_credentials() || url_.port_))
        return Step::failure;
      // 3.3-3.5.
      const std::optional<Host> host = parse_host(buffer_, !url_is_special());
      if (!host) return Step::failure;
      set_host(*host);
      buffer_.clear();
      state_ = State::path_start;
      // 3.6.
      if (has_override()) return Step::done;
      return Step::next;
    }
    // 4. "[" and "]" protect the ":" of an IPv6 address.
    if (ch == '[') inside_brackets_ = true;
    if (ch == ']') inside_brackets_ = false;
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  Step port_state() {
    const int ch = c();
    // 1.
    if (ch != kEof && is_ascii_digit(static_cast<unsigned char>(ch))) {
      buffer_.push_back(static_cast<char>(ch));
      return Step::next;
    }
    // 2.
    if (at_authority_end() || has_override()) {
      // 2.1.
      if (!buffer_.empty()) {
        std::uint32_t port = 0;
        for (char digit : buffer_) {
          port = port * 10 + static_cast<std::uint32_t>(digit - '0');
          // 2.1.2. Above 65535 fails; stop before the value can overflow.
          if (port > 0xFFFF) return Step::failure;
        }
        // 2.1.3. The scheme's default port is no port.
        if (default_port(url_.scheme_) == port) {
          url_.port_.reset();
        } else {
          url_.port_ = static_cast<std::uint16_t>(port);
        }
        // 2.1.4-2.1.5.
        buffer_.clear();
        if (has_override()) return Step::done;
      }
      // 2.2.
      if (has_override()) return Step::failure;
      // 2.3.
      state_ = State::path_start;
      --pointer_;
      return Step::next;
    }
    // 3.
    return Step::failure;
  }

  Step file_state() {
    // 1-2.
    url_.scheme_ = "file";
    set_empty_host();
    const int ch = c();
    if (ch == '/' || ch == '\\') {
      // 3.
      state_ = State::file_slash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
      // 4.1.
      url_.host_ = base_->host_;
      url_.host_kind_ = base_->host_kind_;
      copy_path_from_base();
      url_.query_ = base_->query_;
      if (ch == '?') {
        // 4.2.
        url_.query_ = std::string();
        state_ = State::query;
      } else if (ch == '#') {
        // 4.3.
        url_.fragment_ = std::string();
        state_ = State::fragment;
      } else if (ch != kEof) {
        // 4.4. A drive letter replaces the base's path instead of going
        // below it.
        url_.query_.reset();
        if (!starts_with_windows_drive_letter(from_pointer())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = State::path;
        --pointer_;
      }
    } else {
      // 5.
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  Step file_slash_state() {
    const int ch = c();
    if (ch == '/' || ch == '\\') {
      // 1.
      state_ = State::file_host;
    } else {
      // 2.1. "/path" against a file base keeps its host and drive letter.
      if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.host_kind_ = base_->host_kind_;
        if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
            is_normalized_windows_drive_letter(base_->path_[0])) {
          url_.path_.push_back(base_->path_[0]);
        }
      }
      // 2.2.
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  Step file_host_state() {
    const int ch = c();
    // 1.
    if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
      --pointer_;
      if (!has_override() && is_windows_drive_letter(buffer_)) {
        // 1.1. "file://C:/" : the drive letter is the path's start, not a
        // host; the buffer is kept for the path state.
        state_ = State::path;
      } else if (buffer_.empty()) {
        // 1.2.
        set_empty_host();
        if (has_override()) return Step::done;
        state_ = State::path_start;
      } else {
        // 1.3. "localhost" is the empty host for file URLs.
        std::optional<Host> host = parse_host(buffer_, !url_is_special());
        if (!host) return Step::failure;
        if (host->serialized == "localhost") host = Host{HostKind::empty, std::string()};
        set_host(*host);
        if (has_override()) return Step::done;
        buffer_.clear();
        state_ = State::path_start;
      }
      return Step::next;
    }
    // 2.
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  Step path_start_state() {
    const int ch = c();
    if (url_is_special()) {
      // 1.
      state_ = State::path;
      if (ch != '/' && ch != '\\') --pointer_;
    } else if (!has_override() && ch == '?') {
      // 2.
      url_.query_ = std::string();
      state_ = State::query;
    } else if (!has_override() && ch == '#') {
      // 3.
      url_.fragment_ = std::string();
      state_ = State::fragment;
    } else if (ch != kEof) {
      // 4.
      state_ = State::path;
      if (ch != '/') --pointer_;
    } else if (has_override() && !url_.host_) {
      // 5.
      url_.path_.emplace_back();
    }
    return Step::next;
  }

  Step path_state() {
    const int ch = c();
    const bool slash = ch == '/' || (url_is_special() && ch == '\\');
    // 1. The end of a segment.
    if (ch == kEof || slash || (!has_override() && (ch == '?' || ch == '#'))) {
      if (is_double_dot_segment(buffer_)) {
        // 1.2. ".." removes the last segment; at the end it leaves an empty
        // one so that the path still ends in "/".
        shorten_path();
        if (!slash) url_.path_.emplace_back();
      } else if (is_single_dot_segment(buffer_) && !slash) {
        // 1.3.
        url_.path_.emplace_back();
      } else if (!is_single_dot_segment(buffer_)) {
        // 1.4. "C|" as a file URL's first segment is the drive "C:".
        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_))
          buffer_[1] = ':';
        url_.path_.push_back(buffer_);
      }
      // 1.5.
      buffer_.clear();
      if (ch == '?') {
        // 1.6.
        url_.query_ = std::string();
        state_ = State::query;
      }
      if (ch == '#') {
        // 1.7.
        url_.fragment_ = std::string();
        state_ = State::fragment;
      }
      return Step::next;
    }
    // 2.3.
    const char byte = static_cast<char>(ch);
    append_percent_encoded(buffer_, std::string_view(&byte, 1), EncodeSet::path);
    return Step::next;
  }

  Step opaque_path_state() {
    const int ch = c();
    std::string& path = url_.path_[0];
    if (ch == '?') {
      // 1.
      url_.query_ = std::string();
      state_ = State::query;
    } else if (ch == '#') {
      // 2.
      url_.fragment_ = std::string();
      state_ = State::fragment;
    } else if (ch == ' ') {
      // 3. A space just before the query or fragment is encoded, so that
      // the serialized URL reads back the same.
      if (remaining_starts_with('?') || remaining_starts_with('#')) {
        path += "%20";
      } else {
        path.push_back(' ');
      }
    } else if (ch != kEof) {
      // 4.3.
      const char byte = static_cast<char>(ch);
      append_percent_encoded(path, std::string_view(&byte, 1), EncodeSet::c0_control);
    }
    return Step::next;
  }

  Step query_state() {
    const int ch = c();
    // 2. The query ends at "#" or the end of input.
    if ((!has_override() && ch == '#') || ch == kEof) {
      const EncodeSet set = url_is_special() ? EncodeSet::special_query : EncodeSet::query;
      if (!url_.query_) url_.query_ = std::string();
      append_percent_encoded(*url_.query_, buffer_, set);
      buffer_.clear();
      if (ch == '#') {
        url_.fragment_ = std::string();
        state_ = State::fragment;
      }
      return Step::next;
    }
    // 3.
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  Step fragment_state() {
    const int ch = c();
    // 1.
    if (ch != kEof) {
      if (!url_.fragment_) url_.fragment_ = std::string();
      const char byte = static_cast<char>(ch);
      append_percent_encoded(*url_.fragment_, std::string_view(&byte, 1), EncodeSet::fragment);
    }
    return Step::next;
  }

  const std::string input_;
  const Url* base_;
  Url& url_;
  const std::optional<State> state_override_;
  State state_;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::ptrdiff_t pointer_ = 0;
};

bool basic_parse(std::string_view input, const Url* base, Url& url,
                 std::optional<State> state_override) {
  // The parser reads code points; ill-formed UTF-8 reads as U+FFFD.
  std::string text = text::utf8_with_replacement(input);
  // 1. A fresh URL, without leading and trailing C0 controls and spaces.
  if (!state_override) {
    url = Url();
    text = std::string(strip_c0_control_or_space(text));
  }
  // 2-3. Tabs and newlines are dropped wherever they are.
  std::erase_if(text,
                [](char ch) { return is_ascii_tab_or_newline(static_cast<unsigned char>(ch)); });
  // 4-9.
  return BasicParser(std::move(text), base, url, state_override).run();
}

}  // namespace wexen::url
