/*
 * Reads and writes components as a text form: nested "object Name: Class" blocks closed by "end",
 * with one "Property = value" line each. Reading runs in stages: Parse builds a tree of nodes from
 * the lines, Check binds each node to a registered class and converts property texts to values,
 * ResolveReferences binds component-reference paths to nodes, and BuildForm creates the
 * components, sets plain properties, then references, then adoption, then calls Loaded. Faults
 * inside carry a line as TFormFault and become EParserError in ReadForm. Writing collects the
 * owned tree with TStoredTree and prints it with WriteObject.
 */
#include "vandrel/platform/FormStorage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "vandrel/platform/Component.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

namespace {

// Deeper trees are refused rather than risking the stack on a hostile form.
constexpr int kMaxDepth = 256;

// Only space and tab count as blanks inside a line.
bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Also strips carriage returns, so files with CRLF line ends parse like LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads an identifier at the front of s; empty when there is none.
std::string_view TakeIdent(std::string_view& s) {
  // Advances s past the identifier it returns. Example: on "Width = 3" it returns "Width" and
  // leaves " = 3".
  if (s.empty() || !IsIdentStart(s.front())) return {};
  size_t n = 1;
  while (n < s.size() && IsIdentChar(s[n])) ++n;
  std::string_view id = s.substr(0, n);
  s.remove_prefix(n);
  return id;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}

// A short, printable excerpt of offending text for messages.
std::string Excerpt(std::string_view s) {
  // Keeps at most 40 characters, shows control characters as '?', and marks a cut with "...".
  std::string out;
  for (char c : s.substr(0, 40)) {
    auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7F) ? '?' : c;
  }
  if (s.size() > 40) out += "...";
  return out;
}

// The reason a form is refused, with its line; turned into EParserError with
// the source's name at the public entry points.
struct TFormFault {
  int Line;
  std::string Reason;
};

// Marked noreturn, so code after a failed check may go on to use a value as if the check had
// passed.
[[noreturn]] void Fail(int Line, std::string Reason) {
  throw TFormFault{Line, std::move(Reason)};
}

// ---------------------------------------------------------------------------
// The parsed form.

struct TObjectNode;

// Filled in stages: Line, Name and Text by Parse, Info by Check, Value by ConvertValue, Target by
// ResolveReferences.
struct TPropNode {
  int Line = 0;
  std::string Name;
  std::string Text;
  const TPropInfo* Info = nullptr;
  TPropValue Value;
  // Component references: the path (empty for nil) and the node it names.
  std::vector<std::string> Path;
  const TObjectNode* Target = nullptr;
};

// Name stays empty for the "object Class" form. Class is set by Check, Instance by the builder;
// Children own their nodes.
struct TObjectNode {
  int Line = 0;
  std::string Name;
  std::string ClassName;
  const TClassInfo* Class = nullptr;
  std::vector<TPropNode> Props;
  std::vector<std::unique_ptr<TObjectNode>> Children;
  TComponent* Instance = nullptr;
};

// One statement per line. open is the stack of objects not yet closed; the first object becomes
// the root, and once the root's "end" is seen only blank lines may follow, so a form has one root.
// Example: "object Main: TSignal", "  Freq = 5", "end" gives a root named Main of class TSignal
// with one property.
std::unique_ptr<TObjectNode> Parse(const std::string& Text) {
  std::unique_ptr<TObjectNode> root;
  std::vector<TObjectNode*> open;
  bool finished = false;
  int line = 0;
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t eol = Text.find('\n', pos);
    if (eol == std::string::npos) eol = Text.size();
    std::string_view s = Trim(std::string_view(Text).substr(pos, eol - pos));
    // Without a final newline eol is the text size, pos goes past it and the loop ends.
    pos = eol + 1;
    ++line;
    if (s.empty()) continue;
    if (finished) Fail(line, "Text after the end of the form: '" + Excerpt(s) + "'");

    std::string_view rest = s;
    std::string_view word = TakeIdent(rest);
    // "object" must be followed by a blank or the end of the line; "object=1" falls through to the
    // property branch instead.
    if (SameText(word, "object") && (rest.empty() || IsBlank(rest.front()))) {
      SkipBlanks(rest);
      std::string_view first = TakeIdent(rest);
      if (first.empty()) Fail(line, "Expected a component name or class after 'object'");
      SkipBlanks(rest);
      auto node = std::make_unique<TObjectNode>();
      node->Line = line;
      // With a colon the first identifier is the name and the second the class; without it the
      // only identifier is the class and the component is unnamed.
      if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
        SkipBlanks(rest);
        std::string_view cls = TakeIdent(rest);
        if (cls.empty()) Fail(line, "Expected a class name after ':'");
        node->Name = first;
        node->ClassName = cls;
      } else {
        node->ClassName = first;
      }
      if (!Trim(rest).empty())
        Fail(line, "Unexpected text after the object's class: '" + Excerpt(rest) + "'");
      // Checked before pushing, so at most kMaxDepth objects are open at once.
      if (static_cast<int>(open.size()) >= kMaxDepth)
        Fail(line, "Components are nested more than " + std::to_string(kMaxDepth) + " deep");
      TObjectNode* raw = node.get();
      if (open.empty()) {
        root = std::move(node);
      } else {
        open.back()->Children.push_back(std::move(node));
      }
      open.push_back(raw);
    } else if (SameText(word, "end") && Trim(rest).empty()) {
      if (open.empty()) Fail(line, "'end' without an open object");
      open.pop_back();
      // Closing the root marks the form finished, so anything that follows is refused.
      if (open.empty()) finished = true;
    } else if (!word.empty()) {
      if (open.empty()) Fail(line, "Expected 'object', found '" + Excerpt(s) + "'");
      SkipBlanks(rest);
      if (rest.empty() || rest.front() != '=')
        Fail(line, "Expected '=' after property name " + std::string(word));
      rest.remove_prefix(1);
      rest = Trim(rest);
      if (rest.empty()) Fail(line, "Missing value of property " + std::string(word));
      TPropNode p;
      p.Line = line;
      p.Name = word;
      p.Text = rest;
      open.back()->Props.push_back(std::move(p));
    } else {
      Fail(line, "Expected 'object', 'end' or a property, found '" + Excerpt(s) + "'");
    }
  }
  // std::max keeps the line at 1 for an empty text, where no line was counted.
  if (!root) Fail(std::max(line, 1), "The form holds no object");
  if (!finished) {
    // Points at the innermost object still open, the one whose end is missing.
    const TObjectNode* n = open.back();
    Fail(std::max(line, 1),
         "Missing 'end' of the object opened on line " + std::to_string(n->Line));
  }
  return root;
}

// ---------------------------------------------------------------------------
// Values.

std::optional<std::string> ParseString(std::string_view s) {
  std::string out;
  if (s.empty()) return std::nullopt;
  while (!s.empty()) {
    if (s.front() == '\'') {
      s.remove_prefix(1);
      for (;;) {
        if (s.empty()) return std::nullopt;  // unterminated
        char c = s.front();
        s.remove_prefix(1);
        if (c == '\'') {
          if (!s.empty() && s.front() == '\'') {
            out += '\'';
            s.remove_prefix(1);
            continue;
          }
          break;
        }
        out += c;
      }
    } else if (s.front() == '#') {
      s.remove_prefix(1);
      int code = 0;
      auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), code);
      // from_chars accepts a minus sign, so the range check is what refuses #-1 as well as #256.
      if (ec != std::errc() || ptr == s.data() || code < 0 || code > 255) return std::nullopt;
      out += static_cast<char>(code);
      s.remove_prefix(static_cast<size_t>(ptr - s.data()));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The inverse of ParseString: printable runs go in quotes with quotes doubled, control bytes
// become #N. Example: "a\tb" becomes 'a'#9'b'; the empty string becomes ''.
std::string QuoteString(const std::string& v) {
  if (v.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (char c : v) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + std::to_string(u);
    } else {
      if (!quoted) out += '\'';
      quoted = true;
      out += c;
      if (c == '\'') out += '\'';
    }
  }
  if (quoted) out += '\'';
  return out;
}

// to_chars without a precision gives the shortest text that reads back to the same float, e.g.
// 0.1f prints as 0.1; NaN and infinities are spelled with the words ParseFloat accepts.
std::string FormatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ptr);
}

std::optional<float> ParseFloat(std::string_view s) {
  if (SameText(s, "NaN")) return std::nanf("");
  if (SameText(s, "Inf") || SameText(s, "+Inf")) return HUGE_VALF;
  if (SameText(s, "-Inf")) return -HUGE_VALF;
  // from_chars does not accept a leading '+', so it is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  float v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed, so "1.5x" is refused.
  if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  // Non-finite values are accepted only as the words above; spellings from_chars also reads, such
  // as "infinity", are refused.
  if (std::isnan(v) || std::isinf(v)) return std::nullopt;  // spelled out above
  return v;
}

std::optional<int32_t> ParseInteger(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Parsed as 64 bits and then range-checked, so "2147483648" is refused instead of wrapping;
  // texts beyond 64 bits fail in from_chars.
  if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

// "nil" gives an empty path; otherwise dot-separated identifiers, e.g. "Panel.Probe" gives {Panel,
// Probe}. A trailing dot, blanks or other characters give nullopt.
std::optional<std::vector<std::string>> ParsePath(std::string_view s) {
  std::vector<std::string> path;
  if (SameText(s, "nil")) return path;
  for (;;) {
    std::string_view id = TakeIdent(s);
    if (id.empty()) return std::nullopt;
    path.emplace_back(id);
    if (s.empty()) return path;
    if (s.front() != '.') return std::nullopt;
    s.remove_prefix(1);
  }
}

const char* KindName(TTypeKind k) {
  switch (k) {
    case tkInteger:
      return "Integer";
    case tkFloat:
      return "Single";
    case tkBool:
      return "Boolean";
    case tkString:
      return "string";
    case tkEnumeration:
      return "enumeration";
    case tkClass:
      return "component reference";
  }
  return "value";
}

// Converts p.Text by the property's kind into p.Value, or fails at the property's line naming the
// kind and the text.
void ConvertValue(TPropNode& p) {
  const TPropInfo& info = *p.Info;
  auto bad = [&]() {
    Fail(p.Line, "Invalid " + std::string(KindName(info.Kind)) + " value '" + Excerpt(p.Text) +
                     "' for property " + info.Name);
  };
  switch (info.Kind) {
    case tkInteger: {
      auto v = ParseInteger(p.Text);
      // Fail never returns, so *v is not reached when parsing failed.
      if (!v) bad();
      p.Value = *v;
      break;
    }
    case tkFloat: {
      auto v = ParseFloat(p.Text);
      if (!v) bad();
      p.Value = *v;
      break;
    }
    case tkBool:
      if (SameText(p.Text, "True"))
        p.Value = true;
      else if (SameText(p.Text, "False"))
        p.Value = false;
      else
        bad();
      break;
    case tkString: {
      auto v = ParseString(p.Text);
      if (!v) bad();
      p.Value = std::move(*v);
      break;
    }
    // A name from EnumNames is tried first, then a plain ordinal, which must be in range when
    // names are known. Example: with names {a, b, c}, "b" gives 1, "2" gives 2, "3" fails.
    case tkEnumeration: {
      const auto& names = info.EnumNames;
      for (size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], p.Text)) {
          p.Value = static_cast<int32_t>(i);
          return;
        }
      auto v = ParseInteger(p.Text);
      if (!v || (!names.empty() && (*v < 0 || *v >= static_cast<int32_t>(names.size())))) bad();
      p.Value = *v;
      break;
    }
    case tkClass: {
      auto path = ParsePath(p.Text);
      if (!path) bad();
      p.Path = std::move(*path);
      // Only the path is kept now; the value stays null until the builder sets references after
      // every component exists.
      p.Value = static_cast<TComponent*>(nullptr);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Checking the parsed form against the registered classes.

void Check(TObjectNode& n, const TClassInfo* RootClass) {
  // When reading into an existing component its class is forced, and the form's root class name
  // must match it.
  n.Class = RootClass != nullptr ? RootClass : GetClass(n.ClassName);
  if (n.Class == nullptr) Fail(n.Line, "Class " + n.ClassName + " not found");
  if (RootClass != nullptr && !SameText(RootClass->Name, n.ClassName))
    Fail(n.Line, "The form holds a " + n.ClassName + ", not a " + RootClass->Name);
  for (size_t i = 0; i < n.Props.size(); ++i) {
    TPropNode& p = n.Props[i];
    p.Info = n.Class->FindProperty(p.Name);
    if (p.Info == nullptr)
      Fail(p.Line, "Property " + p.Name + " does not exist in " + n.Class->Name);
    // Read-only properties are refused here, before anything is created.
    if (p.Info->ReadOnly()) Fail(p.Line, "Property " + p.Info->Name + " is read-only");
    // Duplicates are found by property info, so two spellings that FindProperty maps to the same
    // property are also caught.
    for (size_t j = 0; j < i; ++j)
      if (n.Props[j].Info == p.Info) Fail(p.Line, "Property " + p.Info->Name + " is given twice");
    ConvertValue(p);
  }
  for (size_t i = 0; i < n.Children.size(); ++i) {
    const std::string& name = n.Children[i]->Name;
    // Unnamed siblings are skipped; named ones must differ under SameText.
    for (size_t j = 0; !name.empty() && j < i; ++j)
      if (SameText(n.Children[j]->Name, name))
        Fail(n.Children[i]->Line, "A component named " + name + " already exists");
    Check(*n.Children[i], nullptr);
  }
}

// Walks the path down from the root through children named by each step. As a fallback, a one-step
// path equal to the root's own name means the root. Example: root Main with child Probe: "Probe"
// finds the child, "Main" finds the root, "Main.Probe" finds nothing.
const TObjectNode* FindNode(const TObjectNode& Root, const std::vector<std::string>& Path) {
  const TObjectNode* n = &Root;
  for (const std::string& name : Path) {
    const TObjectNode* next = nullptr;
    for (const auto& c : n->Children)
      if (SameText(c->Name, name)) next = c.get();
    if (next == nullptr) {
      n = nullptr;
      break;
    }
    n = next;
  }
  if (n == nullptr && Path.size() == 1 && SameText(Root.Name, Path[0])) n = &Root;
  return n;
}

void ResolveReferences(TObjectNode& n, const TObjectNode& Root) {
  for (TPropNode& p : n.Props) {
    // nil references have an empty path and need no target.
    if (p.Info->Kind != tkClass || p.Path.empty()) continue;
    p.Target = FindNode(Root, p.Path);
    if (p.Target == nullptr)
      Fail(p.Line, "Component " + p.Text + " not found for property " + p.Info->Name);
    // When the property names a required class, the target's class must inherit from it.
    if (p.Info->RefClass != nullptr && !p.Target->Class->InheritsFrom(p.Info->RefClass()))
      Fail(p.Line, p.Text + " is a " + p.Target->Class->Name + "; property " + p.Info->Name +
                       " needs a " + p.Info->RefClass().Name);
  }
  for (auto& c : n.Children) ResolveReferences(*c, Root);
}

// ---------------------------------------------------------------------------
// Building the components.

// Runs Action; a failure other than a form fault becomes one at Line.
template <class F>
auto Guard(int Line, const std::string& What, F&& Action) -> decltype(Action()) {
  try {
    return Action();
  } catch (const TFormFault&) {
    throw;
  } catch (const std::exception& e) {
    Fail(Line, What + ": " + e.what());
  }
}

// Creates the components of a checked form and records what later steps need: references to set,
// children to hand to their parents, and the top components to delete if anything fails.
class TBuilder {
 public:
  // Creates (or, for Existing, fills) the component of n and its subtree.
  // Top: Owner was not created here, so deleting c is how to undo it.
  void Build(TObjectNode& n, TComponent* Owner, TComponent* Existing, bool Top) {
    TComponent* c = Existing;
    if (c == nullptr) {
      c = Guard(n.Line, "Cannot create " + n.Class->Name, [&] { return n.Class->Factory(Owner); });
      // A factory that returns null is a fault rather than a crash later.
      if (c == nullptr) Fail(n.Line, "Cannot create " + n.Class->Name);
      if (Top) Tops.push_back(c);
    }
    n.Instance = c;
    Order.push_back(c);
    Guard(n.Line, "Invalid component name", [&] {
      c->SetName(n.Name);
      return 0;
    });
    // References are deferred because their targets may be declared later in the form and not
    // exist yet.
    for (TPropNode& p : n.Props) {
      if (p.Info->Kind == tkClass) {
        Deferred.push_back(&p);
        Targets.push_back(c);
        continue;
      }
      Guard(p.Line, "Invalid value for property " + p.Info->Name, [&] {
        p.Info->Set(*c, p.Value);
        return 0;
      });
    }
    for (auto& child : n.Children) {
      Build(*child, c, nullptr, Existing != nullptr);
      // Recorded after the child's own subtree is built, so grandchildren are adopted before their
      // parent.
      Adoptions.push_back({c, child.get()});
    }
  }

  // Hands each created component to the one it was stored inside.
  void AdoptChildren() {
    for (const auto& adoption : Adoptions) {
      TComponent* parent = adoption.first;
      const auto* child = adoption.second;
      Guard(child->Line, child->Class->Name + " cannot be taken back by " + parent->ClassName(),
            [&] {
              parent->AdoptChild(child->Instance);
              return 0;
            });
    }
  }

  // Deferred and Targets are parallel: entry i of each is a reference property and the component
  // it belongs to; a nil reference sets null.
  void SetReferences() {
    for (size_t i = 0; i < Deferred.size(); ++i) {
      TPropNode& p = *Deferred[i];
      TComponent* target = p.Target != nullptr ? p.Target->Instance : nullptr;
      Guard(p.Line, "Invalid value for property " + p.Info->Name, [&] {
        p.Info->Set(*Targets[i], TPropValue(target));
        return 0;
      });
    }
  }

  std::vector<TComponent*> Order;  // every component the form names, in creation order
  std::vector<TComponent*> Tops;   // created components whose owner is not created here
  std::vector<TPropNode*> Deferred;
  std::vector<TComponent*> Targets;
  std::vector<std::pair<TComponent*, const TObjectNode*>> Adoptions;
};

// Builds the tree of Root (a parsed, checked form); on failure destroys what
// it created and rethrows.
TComponent* BuildForm(TObjectNode& Root, TComponent* AOwner, TComponent* Existing) {
  TBuilder b;
  try {
    b.Build(Root, AOwner, Existing, true);
    b.SetReferences();
    b.AdoptChildren();
    for (TComponent* c : b.Order) {
      Guard(Root.Line, "Loading " + c->ClassName() + " failed", [&] {
        c->Loaded();
        return 0;
      });
    }
  } catch (...) {
    // Deleting a created component destroys what it owns; the top ones are
    // those whose owner the form did not create.
    for (auto it = b.Tops.rbegin(); it != b.Tops.rend(); ++it) delete *it;
    throw;
  }
  return Existing != nullptr ? Existing : Root.Instance;
}

std::string LinePrefix(const std::string& Source, int Line) {
  return (Source.empty() ? "Line " : Source + ", line ") + std::to_string(Line) + ": ";
}

// Parses, checks and resolves the whole text before creating any component, so a faulty form
// creates nothing.
TComponent* ReadForm(const std::string& Text, TComponent* AOwner, TComponent* Existing,
                     const std::string& Source) {
  try {
    std::unique_ptr<TObjectNode> root = Parse(Text);
    Check(*root, Existing != nullptr ? &Existing->ClassInfo() : nullptr);
    ResolveReferences(*root, *root);
    return BuildForm(*root, AOwner, Existing);
  } catch (const TFormFault& f) {
    throw EParserError(LinePrefix(Source, f.Line) + f.Reason, f.Line);
  }
}

// ---------------------------------------------------------------------------
// Writing.

// The components a form stores, as each one's GetChildren gives them.
struct TStoredTree {
  // Stored holds every component placed in the tree, used both to refuse a child listed twice and
  // to check that reference targets are written with the form.
  struct TNode {
    const TComponent* Component;
    std::vector<TNode> Children;
  };
  TNode Root;
  std::unordered_set<const TComponent*> Stored;

  explicit TStoredTree(const TComponent& R) : Root{&R, {}} { Collect(Root, 0); }

  void Collect(TNode& N, int Depth) {
    // Depth starts at 0 for the root, so writing allows 256 levels, the same as reading accepts.
    if (Depth >= kMaxDepth)
      throw EWriteError("Components are nested more than " + std::to_string(kMaxDepth) + " deep");
    Stored.insert(N.Component);
    std::vector<TComponent*> children;
    N.Component->GetChildren(children);
    for (TComponent* c : children) {
      // Only what a component owns can be stored inside it, once.
      if (c == nullptr || c->Owner() != N.Component || Stored.count(c) != 0)
        throw EWriteError("Cannot store the components of " + Label(*N.Component) +
                          ": a child is not owned by it or is given twice");
      N.Children.push_back(TNode{c, {}});
      Collect(N.Children.back(), Depth + 1);
    }
  }

  static std::string Label(const TComponent& C) {
    return C.Name().empty() ? C.ClassName() : C.Name();
  }
};

// Writes a reference as the path ParsePath and FindNode read back: "nil" for null, the root's name
// for the root, otherwise the owner chain below the root. Example: Probe owned by Panel owned by
// the root gives "Panel.Probe". The target must lie under the root, be stored, and every component
// on the path must be named.
std::string ReferencePath(const TComponent* Target, const TComponent& Root, const TPropInfo& Prop,
                          const TComponent& Holder, const TStoredTree& Tree) {
  if (Target == nullptr) return "nil";
  auto fail = [&](const std::string& why) {
    throw EWriteError("Cannot store property " + Prop.Name + " of " +
                      (Holder.Name().empty() ? Holder.ClassName() : Holder.Name()) + ": " + why);
  };
  if (Target == &Root) {
    if (Root.Name().empty()) fail("the referenced component has no name");
    return Root.Name();
  }
  std::vector<const TComponent*> chain;
  const TComponent* c = Target;
  while (c != nullptr && c != &Root) {
    chain.push_back(c);
    c = c->Owner();
  }
  if (c == nullptr) fail("the referenced component is not part of the form");
  if (Tree.Stored.count(Target) == 0) fail("the referenced component is not stored with the form");
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->Name().empty()) fail("the referenced component has no name");
    if (!path.empty()) path += '.';
    path += (*it)->Name();
  }
  return path;
}

// The inverse of ConvertValue; an enumeration ordinal without a name is written as a number, which
// ConvertValue accepts when it is in range.
std::string FormatValue(const TPropInfo& Prop, const TPropValue& V, const TComponent& Root,
                        const TComponent& Holder, const TStoredTree& Tree) {
  switch (Prop.Kind) {
    case tkInteger:
      return std::to_string(std::get<int32_t>(V));
    case tkFloat:
      return FormatFloat(std::get<float>(V));
    case tkBool:
      return std::get<bool>(V) ? "True" : "False";
    case tkString:
      return QuoteString(std::get<std::string>(V));
    case tkEnumeration: {
      int32_t o = std::get<int32_t>(V);
      if (o >= 0 && o < static_cast<int32_t>(Prop.EnumNames.size()))
        return Prop.EnumNames[static_cast<size_t>(o)];
      return std::to_string(o);
    }
    case tkClass:
      return ReferencePath(std::get<TComponent*>(V), Root, Prop, Holder, Tree);
  }
  return {};
}

// Indents two spaces per level; an unnamed component is written by class alone. Only properties
// whose IsStored says so are written, in the order the class lists them.
void WriteObject(std::string& Out, const TStoredTree::TNode& N, const TStoredTree& Tree,
                 int Depth) {
  const TComponent& C = *N.Component;
  const TComponent& Root = *Tree.Root.Component;
  const std::string indent(static_cast<size_t>(Depth) * 2, ' ');
  Out += indent + "object " + (C.Name().empty() ? C.ClassName() : C.Name() + ": " + C.ClassName()) +
         "\n";
  for (const TPropInfo* p : C.ClassInfo().Properties()) {
    if (!p->IsStored(C)) continue;
    Out += indent + "  " + p->Name + " = " + FormatValue(*p, p->Get(C), Root, C, Tree) + "\n";
  }
  for (const TStoredTree::TNode& child : N.Children) WriteObject(Out, child, Tree, Depth + 1);
  Out += indent + "end\n";
}

}  // namespace

// The whole tree is collected first, so a component that cannot be stored throws before any text
// is produced.
std::string ComponentToString(const TComponent& Root) {
  const TStoredTree tree(Root);
  std::string out;
  WriteObject(out, tree.Root, tree, 0);
  return out;
}

void WriteComponent(std::ostream& Stream, const TComponent& Root) {
  const std::string text = ComponentToString(Root);
  Stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

namespace {

[[noreturn]] void RaiseFileError(std::string_view Verb, const std::string& FileName, int Code) {
  throw EInOutError(FileErrorText(Verb, FileName, Code), Code);
}

}  // namespace

// The text is built before the file is opened, so a form that cannot be stored leaves an existing
// file untouched.
void WriteComponentFile(const std::string& FileName, const TComponent& Root) {
  const std::string text = ComponentToString(Root);
  errno = 0;
  std::ofstream f(FileName, std::ios::binary | std::ios::trunc);
  if (!f) RaiseFileError("create", FileName, errno);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  f.close();
  // close flushes the data, so a write failure may only show here; EIO stands in when errno was
  // not set.
  if (!f) RaiseFileError("write", FileName, errno ? errno : EIO);
}

// No source name, so messages read "Line N: ".
TComponent* StringToComponent(const std::string& Text, TComponent* AOwner) {
  return ReadForm(Text, AOwner, nullptr, "");
}

TComponent* ReadComponent(std::istream& Stream, TComponent* AOwner) {
  std::string text((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
  return ReadForm(text, AOwner, nullptr, "");
}

// The file name serves as the source in error messages.
TComponent* ReadComponentFile(const std::string& FileName, TComponent* AOwner) {
  errno = 0;
  std::ifstream f(FileName, std::ios::binary);
  if (!f) RaiseFileError("open", FileName, errno);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) RaiseFileError("read", FileName, errno ? errno : EIO);
  return ReadForm(text, AOwner, nullptr, FileName);
}

// Fills Root in place: the form's root class must be Root's class, and its children are created
// with Root as their owner.
void ReadRootComponent(const std::string& Text, TComponent& Root) {
  ReadForm(Text, nullptr, &Root, "");
}

}  // namespace vandrel
