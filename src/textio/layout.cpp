// Record layouts: parsing a layout into a tree of items and filling it with
// values, and free-form records.
//
// A layout is parsed once into a tree (literal, position, line end, stop,
// prompt, the value items I, F, G, A, and repeated groups) and kept in a cache
// keyed by the layout text.  The writer walks the tree:
//   - literals and positions are applied as they come; a value item takes the
//     next value; when a value item is reached with no values left, the record
//     ends there (literals already passed are written; a ':' before them stops
//     the record earlier);
//   - nX only moves the position: the columns passed over become blanks when
//     something is written after them, and are dropped at a line end;
//   - when the layout is used up and values remain, the line ends and the
//     layout is taken up again at the last top-level group, with its repeat
//     count (or at the start of the layout when it has no group);
//   - every line ends with CR LF, except the last line of a prompt ('$').
// The scheme is that of the Fortran edit descriptors (ISO/IEC 1539-1, 13.3
// and 13.4: format control and reversion).
//
// A malformed layout, values of the wrong kind for an item, and values left
// over for a layout without value items are programming errors: the program
// stops with a message that shows the layout and the column.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textio/format.hpp"

namespace talven::textio {
namespace {

// ---------------------------------------------------------------- the tree

struct Item {
  enum class Kind { Literal, Skip, Slash, Colon, Dollar, I, F, G, A, Group };
  Kind kind = Kind::Literal;
  int repeat = 1;       // repeat count of a value item, '/' or group
  int w = -1;           // field width (A: -1 for plain A); X: columns
  int d = -1;           // decimals (F, G); I: minimum digits m (-1 none)
  int e = 2;            // exponent digits (G)
  int column = 0;       // 1-based column of the item in the layout
  std::string text;     // the literal
  std::vector<Item> items;  // the group's items
};

struct Layout {
  std::string source;
  std::vector<Item> items;  // the top-level items
  size_t revert_at = 0;     // index of the last top-level group (0 if none)
  bool revert_has_value = false;
  bool prompt = false;      // the layout holds '$'
};

[[noreturn]] void layout_failure(std::string_view layout, size_t column, const char* what) {
  std::fprintf(stderr, "talven: malformed record layout at column %zu: %s\n  %.*s\n  %*s^\n",
               column, what, int(layout.size()), layout.data(), int(column > 0 ? column - 1 : 0), "");
  std::abort();
}

[[noreturn]] void value_failure(const Layout& lay, const Item& it, const char* what) {
  std::fprintf(stderr, "talven: record layout item at column %d: %s\n  %s\n  %*s^\n",
               it.column, what, lay.source.c_str(), it.column > 0 ? it.column - 1 : 0, "");
  std::abort();
}

bool has_value_item(const std::vector<Item>& items) {
  for (const Item& it : items) {
    switch (it.kind) {
      case Item::Kind::I: case Item::Kind::F: case Item::Kind::G: case Item::Kind::A:
        return true;
      case Item::Kind::Group:
        if (has_value_item(it.items)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// ---------------------------------------------------------------- parser

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::unique_ptr<Layout> parse() {
    auto lay = std::make_unique<Layout>();
    lay->source = std::string(s_);
    skip_blanks();
    if (!take('(')) fail("a layout begins with '('");
    lay->items = list(lay->prompt);
    skip_blanks();
    if (pos_ != s_.size()) fail("text after the closing ')'");
    bool found = false;
    for (size_t i = 0; i < lay->items.size(); ++i)
      if (lay->items[i].kind == Item::Kind::Group) { lay->revert_at = i; found = true; }
    if (!found) lay->revert_at = 0;
    lay->revert_has_value = has_value_item(
        std::vector<Item>(lay->items.begin() + long(lay->revert_at), lay->items.end()));
    return lay;
  }

 private:
  [[noreturn]] void fail(const char* what) const { layout_failure(s_, pos_ + 1, what); }

  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool take(char c) {
    if (peek() == c) { ++pos_; return true; }
    return false;
  }
  void skip_blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
  bool digit() const { return peek() >= '0' && peek() <= '9'; }

  // An unsigned number; -1 when none stands here.
  int number() {
    if (!digit()) return -1;
    long v = 0;
    while (digit()) {
      v = v * 10 + (peek() - '0');
      if (v > 1000000) fail("number too large");
      ++pos_;
    }
    return int(v);
  }

  // Items up to the closing ')' of the current group, which is consumed.
  std::vector<Item> list(bool& prompt) {
    std::vector<Item> items;
    for (;;) {
      skip_blanks();
      if (pos_ >= s_.size()) fail("missing ')'");
      if (take(')')) return items;
      if (take(',')) continue;
      items.push_back(item(prompt));
    }
  }

  Item item(bool& prompt) {
    Item it;
    it.column = int(pos_ + 1);
    char c = peek();
    if (c == '\'' || c == '"') {
      it.kind = Item::Kind::Literal;
      it.text = literal(c);
      return it;
    }
    if (take(':')) { it.kind = Item::Kind::Colon; return it; }
    if (take('$')) { it.kind = Item::Kind::Dollar; prompt = true; return it; }
    size_t start = pos_;
    int count = number();
    if (count == 0) {
      pos_ = start;
      fail("a repeat count must be at least 1");
    }
    skip_blanks();
    char k = upper(peek());
    if (count > 0 && (k == '\'' || k == '"')) fail("a literal takes no repeat count");
    ++pos_;
    switch (k) {
      case '(':
        it.kind = Item::Kind::Group;
        it.repeat = count > 0 ? count : 1;
        it.items = list(prompt);
        return it;
      case 'X':
        it.kind = Item::Kind::Skip;
        it.w = count > 0 ? count : 1;
        return it;
      case '/':
        it.kind = Item::Kind::Slash;
        it.repeat = count > 0 ? count : 1;
        return it;
      case 'I':
        it.kind = Item::Kind::I;
        it.w = width();
        if (take('.')) {
          it.d = number();
          if (it.d < 0) fail("digits expected after '.'");
        }
        break;
      case 'F':
        it.kind = Item::Kind::F;
        it.w = width();
        if (!take('.')) fail("'.' expected");
        it.d = number();
        if (it.d < 0) fail("decimals expected");
        break;
      case 'G':
        it.kind = Item::Kind::G;
        it.w = width();
        if (!take('.')) fail("'.' expected");
        it.d = number();
        if (it.d < 1) fail("significant digits expected");
        if (upper(peek()) == 'E') {
          ++pos_;
          it.e = number();
          if (it.e < 1) fail("exponent digits expected");
        }
        break;
      case 'A':
        it.kind = Item::Kind::A;
        it.w = digit() ? width() : -1;
        break;
      default:
        if (pos_ > 0) --pos_;
        fail("unknown item");
    }
    it.repeat = count > 0 ? count : 1;
    return it;
  }

  int width() {
    int w = number();
    if (w < 1) fail("field width expected");
    return w;
  }

  std::string literal(char quote) {
    size_t start = pos_;
    ++pos_;
    std::string text;
    for (;;) {
      if (pos_ >= s_.size()) { pos_ = start; fail("literal not closed"); }
      char c = s_[pos_++];
      if (c == quote) {
        if (peek() == quote) { text.push_back(quote); ++pos_; continue; }
        return text;
      }
      text.push_back(c);
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// ---------------------------------------------------------------- cache

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

const Layout& parsed(std::string_view layout) {
  static std::mutex guard;
  static std::unordered_map<std::string, std::unique_ptr<Layout>, TextHash, std::equal_to<>> cache;
  std::lock_guard<std::mutex> lock(guard);
  auto found = cache.find(layout);
  if (found != cache.end()) return *found->second;
  auto lay = Parser(layout).parse();
  const Layout& ref = *lay;
  cache.emplace(std::string(layout), std::move(lay));
  return ref;
}

// ---------------------------------------------------------------- writer

class Writer {
 public:
  Writer(const Layout& lay, const Values& values) : lay_(lay), values_(values) {}

  // The lines of the record (the last one not yet ended).
  std::vector<std::string> run() {
    bool going = walk(lay_.items, 0);
    while (going && next_ < values_.size()) {
      if (!lay_.revert_has_value) {
        Item whole;
        whole.column = 1;
        value_failure(lay_, lay_.items.empty() ? whole : lay_.items[lay_.revert_at],
                      "values left over, but no value item to take them");
      }
      end_line();
      going = walk(lay_.items, lay_.revert_at);
    }
    lines_.push_back(std::move(line_));
    return std::move(lines_);
  }

 private:
  void put(const std::string& s) {
    if (pending_ > 0) { line_.append(size_t(pending_), ' '); pending_ = 0; }
    line_ += s;
  }
  void end_line() {
    lines_.push_back(std::move(line_));
    line_.clear();
    pending_ = 0;
  }

  // Apply items[from..]; false when the record has ended.
  bool walk(const std::vector<Item>& items, size_t from) {
    for (size_t n = from; n < items.size(); ++n) {
      const Item& it = items[n];
      switch (it.kind) {
        case Item::Kind::Literal: put(it.text); break;
        case Item::Kind::Skip: pending_ += it.w; break;
        case Item::Kind::Slash:
          for (int r = 0; r < it.repeat; ++r) end_line();
          break;
        case Item::Kind::Colon:
          if (next_ >= values_.size()) return false;
          break;
        case Item::Kind::Dollar: break;
        case Item::Kind::Group:
          for (int r = 0; r < it.repeat; ++r)
            if (!walk(it.items, 0)) return false;
          break;
        default:
          for (int r = 0; r < it.repeat; ++r) {
            if (next_ >= values_.size()) return false;
            put(edit(it, values_[next_++]));
          }
      }
    }
    return true;
  }

  std::string edit(const Item& it, const Value& v) const {
    using K = Value::Kind;
    switch (it.kind) {
      case Item::Kind::I:
        if (v.kind() == K::Int) return edit_i(v.as_int(), it.w, it.d);
        if (v.kind() == K::Real) return edit_real_as_int(v.as_real(), it);
        value_failure(lay_, it, "an I item needs a number");
      case Item::Kind::F:
        if (v.kind() == K::Real) return edit_f(v.as_real(), it.w, it.d);
        if (v.kind() == K::Int) return edit_f(double(v.as_int()), it.w, it.d);
        value_failure(lay_, it, "an F item needs a number");
      case Item::Kind::G:
        if (v.kind() == K::Real) return edit_g(v.as_real(), it.w, it.d, it.e);
        if (v.kind() == K::Int) return edit_g(double(v.as_int()), it.w, it.d, it.e);
        value_failure(lay_, it, "a G item needs a number");
      case Item::Kind::A:
        if (v.kind() == K::Text) return edit_a(v.as_text(), it.w);
        value_failure(lay_, it, "an A item needs a text");
      default:
        value_failure(lay_, it, "not a value item");
    }
  }

  // A real given to an I item is written as its whole part (the counts of
  // cases are held as whole reals).
  static std::string edit_real_as_int(double x, const Item& it) {
    if (!(x > -9.2e18 && x < 9.2e18)) return std::string(size_t(it.w), '*');
    return edit_i((long long)x, it.w, it.d);
  }

  const Layout& lay_;
  const Values& values_;
  size_t next_ = 0;
  std::vector<std::string> lines_;
  std::string line_;
  int pending_ = 0;
};

std::string join(const std::vector<std::string>& lines, bool end_last) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size() || end_last) out += "\r\n";
  }
  return out;
}

}  // namespace

std::string format(std::string_view layout, const Values& values) {
  const Layout& lay = parsed(layout);
  return join(Writer(lay, values).run(), !lay.prompt);
}

std::string format_text(std::string_view layout, const Values& values) {
  const Layout& lay = parsed(layout);
  return join(Writer(lay, values).run(), false);
}

std::string free_form(const Values& values) {
  std::string out;
  if (values.empty()) return "\r\n";
  out = " ";
  bool after_value = false;  // a non-text value was the last one written
  for (const Value& v : values) {
    switch (v.kind()) {
      case Value::Kind::Text:
        if (after_value) out += ' ';
        out += v.as_text();
        after_value = false;
        continue;
      case Value::Kind::Int: {
        long long i = v.as_int();
        out += i < 0 ? " " : "  ";
        out += std::to_string(i);
        break;
      }
      case Value::Kind::Logical:
        out += v.as_logical() ? " T" : " F";
        break;
      case Value::Kind::Real: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v.as_real());
        out += "  ";
        out.append(buf, r.ptr);
        break;
      }
    }
    after_value = true;
  }
  out += "\r\n";
  return out;
}

}  // namespace talven::textio
