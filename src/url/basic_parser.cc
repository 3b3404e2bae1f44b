// The basic URL parser of the URL Standard
// (https://url.spec.whatwg.org/#concept-basic-url-parser): one method per
// state of its state machine, named after the state, each under the link to
// that state's steps, which its comments follow in order.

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

// https://url.spec.whatwg.org/#windows-drive-letter
// A Windows drive letter: an ASCII alpha followed by ":" or "|"; the
// normalized form has ":".
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
// A string starts with a Windows drive letter when its first two code points
// are one and the third, if any, ends the segment.
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
// "." and its percent-encoded forms.
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ascii_ignoring_case(segment, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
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

  // Runs the state machine until the end of input; false on failure.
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

  // https://url.spec.whatwg.org/#shorten-a-urls-path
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

  // https://url.spec.whatwg.org/#scheme-start-state
  Step scheme_start_state() {
    const int ch = c();
    // An ASCII alpha starts the scheme.
    if (ch != kEof && is_ascii_alpha(static_cast<unsigned char>(ch))) {
      buffer_.push_back(static_cast<char>(to_ascii_lower(static_cast<unsigned char>(ch))));
      state_ = State::scheme;
      return Step::next;
    }
    // Anything else means there is no scheme.
    if (!has_override()) {
      state_ = State::no_scheme;
      --pointer_;
      return Step::next;
    }
    // With a state override, no scheme is a failure.
    return Step::failure;
  }

  // https://url.spec.whatwg.org/#scheme-state
  Step scheme_state() {
    const int ch = c();
    // Scheme code points (alphanumerics, "+", "-", ".") go into the buffer, lowered.
    if (ch != kEof && (is_ascii_alphanumeric(static_cast<unsigned char>(ch)) || ch == '+' ||
                       ch == '-' || ch == '.')) {
      buffer_.push_back(static_cast<char>(to_ascii_lower(static_cast<unsigned char>(ch))));
      return Step::next;
    }
    // A ":" ends the scheme.
    if (ch == ':') {
      // A state override may not move a URL between special and not
      // special, nor give a file URL credentials, a port or an empty host.
      if (has_override()) {
        if (url_is_special() != is_special_scheme(buffer_)) return Step::done;
        if ((url_.has_credentials() || url_.port_) && buffer_ == "file") return Step::done;
        if (url_.scheme_ == "file" && url_.host_ && url_.host_->empty()) return Step::done;
      }
      // The buffer is the scheme.
      url_.scheme_ = buffer_;
      // A state override ends here, dropping a port that is now the scheme's default.
      if (has_override()) {
        if (url_.port_ && url_.port_ == default_port(url_.scheme_)) url_.port_.reset();
        return Step::done;
      }
      // What follows the ":" depends on the scheme:
      buffer_.clear();
      if (url_.scheme_ == "file") {
        // a file URL,
        state_ = State::file;
      } else if (url_is_special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
        // a relative reference in the base's own special scheme,
        state_ = State::special_relative_or_authority;
      } else if (url_is_special()) {
        // any other special URL, which must have an authority,
        state_ = State::special_authority_slashes;
      } else if (remaining_starts_with('/')) {
        // a URL whose path starts with "/": an authority or a path,
        state_ = State::path_or_authority;
        ++pointer_;
      } else {
        // else an opaque path ("mailto:", "data:").
        url_.path_.assign(1, std::string());
        url_.opaque_path_ = true;
        state_ = State::opaque_path;
      }
      return Step::next;
    }
    // Not a scheme after all: start over without one.
    if (!has_override()) {
      buffer_.clear();
      state_ = State::no_scheme;
      pointer_ = -1;
      return Step::next;
    }
    // With a state override, a code point that cannot be in a scheme is a failure.
    return Step::failure;
  }

  // https://url.spec.whatwg.org/#no-scheme-state
  Step no_scheme_state() {
    const int ch = c();
    // Without a scheme there must be a base, and a base with an opaque
    // path only takes a fragment.
    if (base_ == nullptr || (base_->opaque_path_ && ch != '#')) return Step::failure;
    // A base with an opaque path and a "#": the base with a new fragment.
    if (base_->opaque_path_ && ch == '#') {
      url_.scheme_ = base_->scheme_;
      copy_path_from_base();
      url_.query_ = base_->query_;
      url_.fragment_ = std::string();
      state_ = State::fragment;
    } else if (base_->scheme_ != "file") {
      // A base that is not a file URL: a reference relative to it.
      state_ = State::relative;
      --pointer_;
    } else {
      // A file base: the file state.
      state_ = State::file;
      --pointer_;
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#special-relative-or-authority-state
  Step special_relative_or_authority_state() {
    // "//" starts the authority,
    if (c() == '/' && remaining_starts_with('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      // anything else is relative to the base.
      state_ = State::relative;
      --pointer_;
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#path-or-authority-state
  Step path_or_authority_state() {
    // A second "/" starts the authority,
    if (c() == '/') {
      state_ = State::authority;
    } else {
      // anything else is the path.
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#relative-state
  Step relative_state() {
    // The scheme comes from the base (not a file URL here).
    url_.scheme_ = base_->scheme_;
    const int ch = c();
    if (ch == '/') {
      // "/" starts an authority or an absolute path,
      state_ = State::relative_slash;
    } else if (url_is_special() && ch == '\\') {
      // as does "\" in a special URL.
      state_ = State::relative_slash;
    } else {
      // Else everything but the fragment comes from the base,
      copy_authority_from_base();
      copy_path_from_base();
      url_.query_ = base_->query_;
      if (ch == '?') {
        // a "?" starts a new query,
        url_.query_ = std::string();
        state_ = State::query;
      } else if (ch == '#') {
        // a "#" a new fragment,
        url_.fragment_ = std::string();
        state_ = State::fragment;
      } else if (ch != kEof) {
        // and a relative path replaces the base's last segment.
        url_.query_.reset();
        shorten_path();
        state_ = State::path;
        --pointer_;
      }
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#relative-slash-state
  Step relative_slash_state() {
    const int ch = c();
    if (url_is_special() && (ch == '/' || ch == '\\')) {
      // A second slash (either kind in a special URL) starts the authority,
      state_ = State::special_authority_ignore_slashes;
    } else if (ch == '/') {
      // as does a second "/" in any other URL.
      state_ = State::authority;
    } else {
      // An absolute path on the base's authority.
      copy_authority_from_base();
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#special-authority-slashes-state
  Step special_authority_slashes_state() {
    // The "//" expected before the authority is skipped,
    if (c() == '/' && remaining_starts_with('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      // and its absence is forgiven (a validation error).
      state_ = State::special_authority_ignore_slashes;
      --pointer_;
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
  Step special_authority_ignore_slashes_state() {
    // Any number of "/" and "\" before a special URL's authority.
    const int ch = c();
    if (ch != '/' && ch != '\\') {
      state_ = State::authority;
      --pointer_;
    }
    // Further slashes are skipped too (each a validation error).
    return Step::next;
  }

  // https://url.spec.whatwg.org/#authority-state
  Step authority_state() {
    const int ch = c();
    // An "@" ends the user info; only the last "@" counts, earlier ones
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
    // The end of the authority: go back and read the host.
    if (at_authority_end()) {
      if (at_sign_seen_ && buffer_.empty()) return Step::failure;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
      return Step::next;
    }
    // Any other code point is part of the authority so far.
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  // https://url.spec.whatwg.org/#host-state
  Step host_state() {
    const int ch = c();
    // A file URL under a state override reads its host in the file host state.
    if (has_override() && url_.scheme_ == "file") {
      --pointer_;
      state_ = State::file_host;
      return Step::next;
    }
    // A ":" outside brackets ends the host and starts the port.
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
    // The end of the authority ends the host:
    if (at_authority_end()) {
      --pointer_;
      // A special URL needs a host.
      if (url_is_special() && buffer_.empty()) return Step::failure;
      // An empty host cannot carry credentials or a port.
      if (has_override() && buffer_.empty() && (url_.has_credentials() || url_.port_))
        return Step::failure;
      // the buffer must parse as a host,
      const std::optional<Host> host = parse_host(buffer_, !url_is_special());
      if (!host) return Step::failure;
      set_host(*host);
      buffer_.clear();
      state_ = State::path_start;
      // and a state override ends here.
      if (has_override()) return Step::done;
      return Step::next;
    }
    // "[" and "]" protect the ":" of an IPv6 address.
    if (ch == '[') inside_brackets_ = true;
    if (ch == ']') inside_brackets_ = false;
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  // https://url.spec.whatwg.org/#port-state
  Step port_state() {
    const int ch = c();
    // Digits go into the buffer.
    if (ch != kEof && is_ascii_digit(static_cast<unsigned char>(ch))) {
      buffer_.push_back(static_cast<char>(ch));
      return Step::next;
    }
    // The end of the port (or of the input under a state override):
    if (at_authority_end() || has_override()) {
      // digits make the port number,
      if (!buffer_.empty()) {
        std::uint32_t port = 0;
        for (char digit : buffer_) {
          port = port * 10 + static_cast<std::uint32_t>(digit - '0');
          // Above 65535 fails; stop before the value can overflow.
          if (port > 0xFFFF) return Step::failure;
        }
        // The scheme's default port is no port.
        if (default_port(url_.scheme_) == port) {
          url_.port_.reset();
        } else {
          url_.port_ = static_cast<std::uint16_t>(port);
        }
        // the buffer is emptied, and a state override ends here;
        buffer_.clear();
        if (has_override()) return Step::done;
      }
      // a state override without digits is a failure;
      if (has_override()) return Step::failure;
      // else the path starts.
      state_ = State::path_start;
      --pointer_;
      return Step::next;
    }
    // Any other code point in a port is a failure.
    return Step::failure;
  }

  // https://url.spec.whatwg.org/#file-state
  Step file_state() {
    // A file URL, with the empty host until one is read.
    url_.scheme_ = "file";
    set_empty_host();
    const int ch = c();
    if (ch == '/' || ch == '\\') {
      // A slash (either kind) starts the host or an absolute path.
      state_ = State::file_slash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
      // Against a file base, everything but the fragment comes from the base,
      url_.host_ = base_->host_;
      url_.host_kind_ = base_->host_kind_;
      copy_path_from_base();
      url_.query_ = base_->query_;
      if (ch == '?') {
        // a "?" starts a new query,
        url_.query_ = std::string();
        state_ = State::query;
      } else if (ch == '#') {
        // a "#" a new fragment,
        url_.fragment_ = std::string();
        state_ = State::fragment;
      } else if (ch != kEof) {
        // A drive letter replaces the base's path instead of going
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
      // Without a file base, this is the path.
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#file-slash-state
  Step file_slash_state() {
    const int ch = c();
    if (ch == '/' || ch == '\\') {
      // A second slash starts the host.
      state_ = State::file_host;
    } else {
      // "/path" against a file base keeps its host and drive letter.
      if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.host_kind_ = base_->host_kind_;
        if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
            is_normalized_windows_drive_letter(base_->path_[0])) {
          url_.path_.push_back(base_->path_[0]);
        }
      }
      // Anything else is the path.
      state_ = State::path;
      --pointer_;
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#file-host-state
  Step file_host_state() {
    const int ch = c();
    // The end of the host:
    if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
      --pointer_;
      if (!has_override() && is_windows_drive_letter(buffer_)) {
        // "file://C:/" : the drive letter is the path's start, not a
        // host; the buffer is kept for the path state.
        state_ = State::path;
      } else if (buffer_.empty()) {
        // no host is the empty host;
        set_empty_host();
        if (has_override()) return Step::done;
        state_ = State::path_start;
      } else {
        // "localhost" is the empty host for file URLs.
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
    // Any other code point is part of the host.
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  // https://url.spec.whatwg.org/#path-start-state
  Step path_start_state() {
    const int ch = c();
    if (url_is_special()) {
      // A special URL's path starts here, after its slash.
      state_ = State::path;
      if (ch != '/' && ch != '\\') --pointer_;
    } else if (!has_override() && ch == '?') {
      // Another URL may go on with the query,
      url_.query_ = std::string();
      state_ = State::query;
    } else if (!has_override() && ch == '#') {
      // or with the fragment,
      url_.fragment_ = std::string();
      state_ = State::fragment;
    } else if (ch != kEof) {
      // else the path starts (after its "/" when there is one).
      state_ = State::path;
      if (ch != '/') --pointer_;
    } else if (has_override() && !url_.host_) {
      // A state override on a URL without a host gives it one empty segment.
      url_.path_.emplace_back();
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#path-state
  Step path_state() {
    const int ch = c();
    const bool slash = ch == '/' || (url_is_special() && ch == '\\');
    // The end of a segment.
    if (ch == kEof || slash || (!has_override() && (ch == '?' || ch == '#'))) {
      if (is_double_dot_segment(buffer_)) {
        // ".." removes the last segment; at the end it leaves an empty
        // one so that the path still ends in "/".
        shorten_path();
        if (!slash) url_.path_.emplace_back();
      } else if (is_single_dot_segment(buffer_) && !slash) {
        // A "." at the end leaves an empty segment, so that the path still ends in "/".
        url_.path_.emplace_back();
      } else if (!is_single_dot_segment(buffer_)) {
        // "C|" as a file URL's first segment is the drive "C:".
        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_))
          buffer_[1] = ':';
        url_.path_.push_back(buffer_);
      }
      // The next segment starts empty.
      buffer_.clear();
      if (ch == '?') {
        // A "?" starts the query,
        url_.query_ = std::string();
        state_ = State::query;
      }
      if (ch == '#') {
        // a "#" the fragment.
        url_.fragment_ = std::string();
        state_ = State::fragment;
      }
      return Step::next;
    }
    // Any other code point is part of the segment, percent-encoded as a path needs.
    const char byte = static_cast<char>(ch);
    append_percent_encoded(buffer_, std::string_view(&byte, 1), EncodeSet::path);
    return Step::next;
  }

  // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
  Step opaque_path_state() {
    const int ch = c();
    std::string& path = url_.path_[0];
    if (ch == '?') {
      // A "?" starts the query.
      url_.query_ = std::string();
      state_ = State::query;
    } else if (ch == '#') {
      // A "#" starts the fragment.
      url_.fragment_ = std::string();
      state_ = State::fragment;
    } else if (ch == ' ') {
      // A space just before the query or fragment is encoded, so that
      // the serialized URL reads back the same.
      if (remaining_starts_with('?') || remaining_starts_with('#')) {
        path += "%20";
      } else {
        path.push_back(' ');
      }
    } else if (ch != kEof) {
      // Any other code point is part of the path, C0 controls percent-encoded.
      const char byte = static_cast<char>(ch);
      append_percent_encoded(path, std::string_view(&byte, 1), EncodeSet::c0_control);
    }
    return Step::next;
  }

  // https://url.spec.whatwg.org/#query-state
  Step query_state() {
    const int ch = c();
    // The query ends at "#" or the end of input.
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
    // Any other code point is part of the query so far.
    buffer_.push_back(static_cast<char>(ch));
    return Step::next;
  }

  // https://url.spec.whatwg.org/#fragment-state
  Step fragment_state() {
    const int ch = c();
    // Every code point is part of the fragment, percent-encoded as a fragment needs.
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

// https://url.spec.whatwg.org/#concept-basic-url-parser
bool basic_parse(std::string_view input, const Url* base, Url& url,
                 std::optional<State> state_override) {
  // The parser reads code points; ill-formed UTF-8 reads as U+FFFD.
  std::string text = text::utf8_with_replacement(input);
  // A fresh URL, without leading and trailing C0 controls and spaces.
  if (!state_override) {
    url = Url();
    text = std::string(strip_c0_control_or_space(text));
  }
  // Tabs and newlines are dropped wherever they are.
  std::erase_if(text,
                [](char ch) { return is_ascii_tab_or_newline(static_cast<unsigned char>(ch)); });
  // Then the state machine reads the text.
  return BasicParser(std::move(text), base, url, state_override).run();
}

}  // namespace wexen::url
