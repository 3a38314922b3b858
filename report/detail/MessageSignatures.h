// The signatures of a report's formatted messages (internal): a format
// string, and for each argument how fmt takes it and the key of its field.
//
// A formatted message whose signature is known keeps its fields packed
// (report/detail/FieldTable.h): one 16-byte entry naming the signature and
// 8 bytes per argument. Each signature is named once per report; a message
// finds its signature through the format string's address (a call site's
// literal) in a small cache, compared byte for byte, else by its whole
// description.
#pragma once

#include "report/Fields.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace runjournal::detail {

struct MessageSignature {
    struct Arg {
        DeferType type;
        std::uint32_t givenKey; // FieldArg::keyId: the position, or kByName
        std::string name;       // the name fmt::arg gave, for kByName
        std::uint32_t key;      // the field's key id
        FieldValue::Kind kind;
    };
    std::string format;
    int fmtVersion = 0; // of the host's fmt
    std::vector<Arg> args;
    // Whether its messages keep their values packed and make their text
    // when it is first read: every argument's text comes back from its
    // value, the format fits the arguments and no two fields share a key.
    bool deferred = false;

    bool Matches(std::string_view pattern, const FieldArg* given, std::size_t count,
                 int version) const {
        if (count != args.size() || version != fmtVersion || pattern.size() != format.size() ||
            !SameBytes(pattern.data(), format.data(), format.size()))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            const Arg& arg = args[i];
            if (arg.type != given[i].deferType || arg.givenKey != given[i].keyId ||
                (arg.givenKey == FieldArg::kByName && arg.name != given[i].key))
                return false;
        }
        return true;
    }
    // memcmp, inline: a call site's format string is short.
    static bool SameBytes(const char* a, const char* b, std::size_t size) {
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + at, 8);
            std::memcpy(&y, b + at, 8);
            if (x != y)
                return false;
        }
        for (; at < size; ++at)
            if (a[at] != b[at])
                return false;
        return true;
    }
    // The whole description, as the key of the signatures' map.
    static std::string Describe(std::string_view pattern, const FieldArg* given, std::size_t count,
                                int version) {
        std::string described(pattern);
        described.push_back('\0');
        described.append(reinterpret_cast<const char*>(&version), sizeof version);
        for (std::size_t i = 0; i < count; ++i) {
            described.push_back(static_cast<char>(given[i].deferType));
            described.append(reinterpret_cast<const char*>(&given[i].keyId), sizeof(std::uint32_t));
            if (given[i].keyId == FieldArg::kByName)
                described.append(given[i].key).push_back('\0');
        }
        return described;
    }
};

class MessageSignatures {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    MessageSignatures() = default;
    // A copy's recent signatures are its own: it starts with none.
    MessageSignatures(const MessageSignatures& other)
        : m_Signatures(other.m_Signatures), m_Ids(other.m_Ids) {}
    MessageSignatures& operator=(const MessageSignatures& other) {
        if (this != &other) {
            MessageSignatures copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    // A moved deque keeps its elements where they are.
    MessageSignatures(MessageSignatures&&) = default;
    MessageSignatures& operator=(MessageSignatures&&) = default;

    // A signature's id (kNone: none) and whether its messages are deferred.
    struct Found {
        std::uint32_t id;
        bool deferred;
    };

    // The signature of a message with `pattern` and `args` formatted by
    // the fmt of version `fmtVersion`, or kNone when none is known yet.
    Found Find(std::string_view pattern, const FieldArg* args, std::size_t count, int fmtVersion) {
        Recent& recent = m_Recent[SlotOf(pattern)];
        if (recent.signature != nullptr &&
            recent.signature->Matches(pattern, args, count, fmtVersion))
            return Found{recent.id, recent.signature->deferred};
        const auto found = m_Ids.find(MessageSignature::Describe(pattern, args, count, fmtVersion));
        if (found == m_Ids.end())
            return Found{kNone, false};
        recent = Recent{&m_Signatures[found->second], found->second};
        return Found{found->second, recent.signature->deferred};
    }
    // Names `signature`, the signature of a message with `args`.
    Found Add(MessageSignature&& signature, const FieldArg* args) {
        const std::string described = MessageSignature::Describe(
            signature.format, args, signature.args.size(), signature.fmtVersion);
        const std::uint32_t id = static_cast<std::uint32_t>(m_Signatures.size());
        m_Signatures.push_back(std::move(signature));
        try {
            m_Ids.emplace(described, id);
        } catch (...) {
            m_Signatures.pop_back();
            throw;
        }
        return Found{id, m_Signatures.back().deferred};
    }
    // Whether no signature is named yet: then no message is packed.
    bool empty() const { return m_Signatures.empty(); }
    // Valid as long as the signatures: a signature never moves.
    const MessageSignature& operator[](std::uint32_t id) const { return m_Signatures[id]; }

private:
    static constexpr std::size_t kRecent = 16;
    static std::size_t SlotOf(std::string_view pattern) {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(pattern.data());
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 60) & (kRecent - 1);
    }

    std::deque<MessageSignature> m_Signatures; // by id
    std::unordered_map<std::string, std::uint32_t> m_Ids;
    // The signatures met last, by their format string's address.
    struct Recent {
        const MessageSignature* signature = nullptr;
        std::uint32_t id = kNone;
    };
    Recent m_Recent[kRecent];
};

} // namespace runjournal::detail
