// A reader of JSON over the reply's own bytes, for the long lists where QJsonObject's look-ups
// and the QString made for every key and text were most of a row's read.
//
// JsonBytesDocument::parse checks the whole text once, by QJsonDocument::fromJson's rules (what
// it refuses, this refuses; duplicate keys: the last one holds), and notes every value in one
// flat list; the views then walk it without checks and compare keys as bytes. A text becomes a
// QString only when a reader asks for it. Input is untrusted: every step is bounded by the buffer,
// nesting is capped at kJsonMaxDepth, and nothing recurses.
//
// The views mirror QJsonValue, QJsonObject and QJsonArray (the parts readers use), so one reader
// body serves both. They point into the document: it must outlive them.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel {

// As deep as QJsonDocument goes.
inline constexpr int kJsonMaxDepth = 1024;

namespace json_bytes {

enum class Kind : std::uint8_t { null, falseValue, trueValue, integer, real, string, array, object };

struct Node {
  Kind kind = Kind::null;
  bool escaped = false;   // a text with a backslash in it
  std::uint32_t span = 1;  // nodes in this value, itself included (a container's members too)
  std::uint32_t pos = 0;  // a text: its first byte after the quote
  std::uint32_t len = 0;  // a text: its bytes; a container: its members or elements
  union {
    qint64 integer;
    double real = 0;
    std::uint64_t prefix;  // a text: its first eight bytes, zero-padded (keys compare by it first)
    std::uint64_t generation;  // a container: its document's number
  };
};

// A document's nodes. Their storage goes back to the thread when the document is dropped and the
// next document of that thread is noted into it: a list read page by page allocates once, and
// writes memory still in the cache.
class NodeList {
 public:
  NodeList() = default;
  NodeList(Node* nodes, std::size_t capacity) : nodes_(nodes), capacity_(capacity) {}
  NodeList(NodeList&& other) noexcept : nodes_(std::exchange(other.nodes_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}
  NodeList& operator=(NodeList&& other) noexcept {
    if (this != &other) {
      release();
      nodes_ = std::exchange(other.nodes_, nullptr);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  ~NodeList() { release(); }

  const Node* data() const { return nodes_; }

 private:
  void release();
  Node* nodes_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace json_bytes

class JsonBytesObject;
class JsonBytesArray;

// A key list made once for the program's life (a reader's constant list, at most 64 keys), for
// JsonBytesObject::readFields: its table is made once per thread and found by the list's number,
// where a list given as a span is compared with the lists met before. Its keys must outlive it.
class JsonFieldKeys {
 public:
  explicit JsonFieldKeys(std::span<const QLatin1StringView> keys);
  JsonFieldKeys(const JsonFieldKeys&) = delete;
  JsonFieldKeys& operator=(const JsonFieldKeys&) = delete;
  std::span<const QLatin1StringView> keys() const { return keys_; }
  std::size_t id() const { return id_; }

 private:
  std::span<const QLatin1StringView> keys_;
  std::size_t id_ = 0;
};

class JsonBytesValue {
 public:
  JsonBytesValue() = default;  // undefined, as a missing key's value
  // Undefined too: as QJsonValue(QJsonValue::Undefined) reads, for a body written for both.
  explicit JsonBytesValue(QJsonValue::Type type) { Q_ASSERT(type == QJsonValue::Undefined); }
  JsonBytesValue(const json_bytes::Node* node, const char* bytes) : node_(node), bytes_(bytes) {}

  QJsonValue::Type type() const;
  bool isUndefined() const { return !node_; }
  bool isNull() const { return node_ && node_->kind == json_bytes::Kind::null; }
  bool isBool() const { return node_ && (node_->kind == json_bytes::Kind::trueValue || node_->kind == json_bytes::Kind::falseValue); }
  bool isDouble() const { return node_ && (node_->kind == json_bytes::Kind::integer || node_->kind == json_bytes::Kind::real); }
  // A number kept as a whole number, as QJsonDocument keeps one (toVariant() is a qlonglong).
  bool isInteger() const { return node_ && node_->kind == json_bytes::Kind::integer; }
  bool isString() const { return node_ && node_->kind == json_bytes::Kind::string; }
  bool isArray() const { return node_ && node_->kind == json_bytes::Kind::array; }
  bool isObject() const { return node_ && node_->kind == json_bytes::Kind::object; }

  bool toBool(bool defaultValue = false) const;
  double toDouble(double defaultValue = 0) const;
  qint64 toInteger(qint64 defaultValue = 0) const;
  QString toString() const;
  JsonBytesObject toObject() const;
  JsonBytesArray toArray() const;
  // The same value built as Qt's, for a caller that needs one.
  QJsonValue toJsonValue() const;

  // A text as QJsonObject compares keys: toString() but for a leading byte order mark, which it
  // keeps (QString::fromUtf8 and so toString() drop it from a text without escapes).
  QString keyText() const;
  // A text's bytes as sent, escapes and all (empty for anything else).
  QByteArrayView rawText() const { return isString() ? QByteArrayView(bytes_ + node_->pos, node_->len) : QByteArrayView(); }
  // Whether a text was sent with a backslash in it (its rawText() is not its text).
  bool hasEscapes() const { return isString() && node_->escaped; }
  // A member's key (the key of forEach, nothing else): the first eight bytes of its rawText(),
  // zero-padded, as one little-endian word.
  std::uint64_t keyPrefix() const { return node_->prefix; }

 private:
  friend class JsonBytesObject;
  friend class JsonBytesArray;
  const json_bytes::Node* node_ = nullptr;
  const char* bytes_ = nullptr;
};

class JsonBytesObject {
 public:
  JsonBytesObject() = default;  // empty
  JsonBytesObject(const json_bytes::Node* node, const char* bytes) : node_(node), bytes_(bytes) {}

  bool isEmpty() const { return !node_ || node_->len == 0; }
  qsizetype size() const { return node_ ? qsizetype(node_->len) : 0; }
  // The value of the key's last member; undefined when there is none.
  JsonBytesValue value(QLatin1StringView key) const;
  JsonBytesValue value(QStringView key) const;
  JsonBytesValue value(const QString& key) const { return value(QStringView(key)); }
  JsonBytesValue value(const char* key) const { return value(QLatin1StringView(key)); }
  bool contains(QLatin1StringView key) const { return !value(key).isUndefined(); }
  bool contains(QStringView key) const { return !value(key).isUndefined(); }

  // One pass over the members: `into[i]` takes the value of `keys[i]` (the last member with that
  // key; left as it was when missing); bit i of the answer tells it was present. At most 64 keys,
  // fastest in sorted order.
  quint64 readFields(std::span<const QLatin1StringView> keys, std::span<JsonBytesValue> into) const;
  quint64 readFields(const JsonFieldKeys& keys, std::span<JsonBytesValue> into) const;

  // Members in the order sent (duplicates included), as key and value.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    if (!node_) return;
    const json_bytes::Node* at = node_ + 1;
    for (std::uint32_t i = 0; i < node_->len; ++i) {
      const json_bytes::Node* value = at + 1;
      visit(JsonBytesValue(at, bytes_), JsonBytesValue(value, bytes_));
      at = value + value->span;
    }
  }

  QJsonObject toJsonObject() const;

 private:
  const json_bytes::Node* node_ = nullptr;
  const char* bytes_ = nullptr;
};

class JsonBytesArray {
 public:
  class const_iterator {
   public:
    const_iterator(const json_bytes::Node* at, const char* bytes) : at_(at), bytes_(bytes) {}
    JsonBytesValue operator*() const { return JsonBytesValue(at_, bytes_); }
    const_iterator& operator++() {
      at_ += at_->span;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const json_bytes::Node* at_;
    const char* bytes_;
  };

  JsonBytesArray() = default;  // empty
  JsonBytesArray(const json_bytes::Node* node, const char* bytes) : node_(node), bytes_(bytes) {}

  bool isEmpty() const { return !node_ || node_->len == 0; }
  qsizetype size() const { return node_ ? qsizetype(node_->len) : 0; }
  const_iterator begin() const { return node_ ? const_iterator(node_ + 1, bytes_) : const_iterator(nullptr, nullptr); }
  const_iterator end() const { return node_ ? const_iterator(node_ + node_->span, bytes_) : const_iterator(nullptr, nullptr); }

 private:
  const json_bytes::Node* node_ = nullptr;
  const char* bytes_ = nullptr;
};

class JsonBytesDocument {
 public:
  JsonBytesDocument(JsonBytesDocument&&) = default;
  JsonBytesDocument& operator=(JsonBytesDocument&&) = default;
  JsonBytesDocument(const JsonBytesDocument&) = delete;
  JsonBytesDocument& operator=(const JsonBytesDocument&) = delete;

  // None when QJsonDocument::fromJson would refuse the bytes (or they pass 2 GiB). The document
  // shares `bytes` (QByteArray's own copy on write), so they stay as they are while it lives.
  static std::optional<JsonBytesDocument> parse(const QByteArray& bytes);

  bool isObject() const { return nodes_.data()->kind == json_bytes::Kind::object; }
  bool isArray() const { return nodes_.data()->kind == json_bytes::Kind::array; }
  JsonBytesValue root() const { return JsonBytesValue(nodes_.data(), bytes_.constData()); }
  JsonBytesObject object() const { return root().toObject(); }
  JsonBytesArray array() const { return root().toArray(); }

 private:
  JsonBytesDocument() = default;
  QByteArray bytes_;
  json_bytes::NodeList nodes_;
};

}  // namespace brivel
