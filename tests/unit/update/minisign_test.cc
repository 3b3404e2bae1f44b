#include "update/minisign.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"

namespace wexen::update {
namespace {

using test::base64_encode;

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Signatures made by the real minisign command, in both of its algorithms.
class MinisignVerify : public testing::TestWithParam<bool> {
 protected:
  bool prehashed() const { return GetParam(); }

  std::string sign(const std::string& trusted_comment = "wexen test build") {
    test::write_file(file_, content_);
    return key_.sign_file(file_, prehashed(), trusted_comment);
  }

  // Checks the bytes in memory and, read back piece by piece, as a file:
  // both forms must come to the same answer, which is returned.
  Status verify(const std::string& data, const std::string& signature_file) {
    const Status in_memory = verify_update_signature(as_bytes(data), base64_encode(signature_file),
                                                     key_.public_key_base64());
    const auto copy = dir_ / "checked.bin";
    test::write_file(copy, data);
    const Status from_file =
        verify_update_signature_file(copy, base64_encode(signature_file), key_.public_key_base64());
    EXPECT_EQ(in_memory, from_file);
    return from_file;
  }

  test::TempDir dir_;
  test::MinisignKeyPair key_{dir_ / "key"};
  std::filesystem::path file_ = dir_ / "installer.deb";
  // Larger than one piece of the file reader.
  std::string content_ = std::string("!<arch>\ndebian-binary   ") + std::string(600 * 1024, 'x');
};

TEST_P(MinisignVerify, GoodSignatureVerifies) {
  const std::string signature = sign();
  auto parsed = parse_minisign_signature(base64_encode(signature));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_EQ(parsed->prehashed, prehashed()) << "minisign used the other algorithm";
  EXPECT_TRUE(verify(content_, signature).has_value());
}

TEST_P(MinisignVerify, AnotherKeyIsNamed) {
  test::MinisignKeyPair other(dir_ / "other");
  test::write_file(file_, content_);
  const std::string signature = other.sign_file(file_, prehashed());
  auto result = verify(content_, signature);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "The signature was created with a different key than the one provided");
}

TEST_P(MinisignVerify, ChangedByteFails) {
  const std::string signature = sign();
  for (std::size_t at : {std::size_t{0}, content_.size() / 2, content_.size() - 1}) {
    std::string changed = content_;
    changed[at] ^= 0x01;
    auto result = verify(changed, signature);
    ASSERT_FALSE(result.has_value()) << at;
    EXPECT_EQ(result.error(), "The signature verification failed");
  }
  auto truncated = verify(content_.substr(1), signature);
  ASSERT_FALSE(truncated.has_value());
  EXPECT_EQ(truncated.error(), "The signature verification failed");
}

TEST_P(MinisignVerify, EditedTrustedCommentIsRefused) {
  const std::string signature = sign("timestamp:1700000000\tfile:installer.deb");
  std::string edited = signature;
  const std::size_t at = edited.find("timestamp:1700000000");
  ASSERT_NE(at, std::string::npos);
  edited.replace(at, 20, "timestamp:1800000000");
  auto result = verify(content_, edited);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "The trusted comment of the signature was altered: its global signature does not "
            "verify");
}

TEST_P(MinisignVerify, UntrustedCommentMayChange) {
  std::string signature = sign();
  const std::size_t end = signature.find('\n');
  signature.replace(0, end, "untrusted comment: anything at all");
  EXPECT_TRUE(verify(content_, signature).has_value());
}

INSTANTIATE_TEST_SUITE_P(Algorithms, MinisignVerify, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Prehashed" : "Legacy";
                         });

// minisign names the key id in the comment line as a little-endian number in
// hexadecimal without leading zeros; the key line carries its bytes.
TEST(MinisignPublicKey, KeyIdMatchesTheCommentLine) {
  test::TempDir dir;
  test::MinisignKeyPair pair(dir / "key");
  const std::string file = test::read_file(dir / "key" / "key.pub");
  const std::string comment = file.substr(0, file.find('\n'));
  const std::string id_hex = comment.substr(comment.rfind(' ') + 1);

  auto key = parse_minisign_public_key(pair.public_key_base64());
  ASSERT_TRUE(key.has_value()) << key.error();
  char printed[17];  // at most 16 digits and the terminator
  std::uint64_t id = 0;
  for (std::size_t i = 0; i < key->key_id.size(); ++i) {
    id |= std::uint64_t{key->key_id[i]} << (8 * i);
  }
  std::snprintf(printed, sizeof printed, "%llX", static_cast<unsigned long long>(id));
  EXPECT_EQ(printed, id_hex);
}

struct MalformedCase {
  std::string name;
  std::string text;  // before the outer base64, unless `raw`
  bool raw = false;
  std::string error;
};

// Test names and failure messages show the case by its name.
void PrintTo(const MalformedCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kKeyLine = "RWQDurVkmPSzcVObbLpQdPEt3+tlUj5b34xXIR4qmzmihcP8G+nY8UEW";
const std::string kKeyError = "The updater public key is not valid: ";

class MalformedPublicKey : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPublicKey, GivesAClearMessage) {
  const MalformedCase& c = GetParam();
  auto key = parse_minisign_public_key(c.raw ? c.text : base64_encode(c.text));
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPublicKey,
    testing::Values(
        MalformedCase{"Empty", "", true, kKeyError + "expected a comment line and a key line"},
        MalformedCase{"NotBase64", "not base64!", true, kKeyError + "it is not base64 text"},
        MalformedCase{"KeyLineOnly", kKeyLine + "\n", false,
                      kKeyError + "expected a comment line and a key line"},
        MalformedCase{"NoComment", "comment\n" + kKeyLine + "\n", false,
                      kKeyError + "expected a comment line and a key line"},
        MalformedCase{"ShortKey", "untrusted comment: k\nRWQDurVk\n", false,
                      kKeyError + "the key line is not a base64 minisign key"},
        MalformedCase{"KeyNotBase64", "untrusted comment: k\n" + kKeyLine.substr(1) + "!\n", false,
                      kKeyError + "the key line is not a base64 minisign key"},
        MalformedCase{"OtherAlgorithm",
                      "untrusted comment: k\n" + base64_encode("Xx" + std::string(40, 'k')), false,
                      kKeyError + "unsupported key algorithm"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

const std::string kSignatureError = "The update signature is not valid: ";
const std::string kLines =
    "expected an untrusted comment, a signature, a trusted comment and a "
    "global signature";

std::string signature_file(const std::string& algorithm, std::size_t signature_bytes = 72,
                           std::size_t global_bytes = 64) {
  return "untrusted comment: u\n" + base64_encode(algorithm + std::string(signature_bytes, 's')) +
         "\ntrusted comment: t\n" + base64_encode(std::string(global_bytes, 'g')) + "\n";
}

class MalformedSignature : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedSignature, GivesAClearMessage) {
  const MalformedCase& c = GetParam();
  auto signature = parse_minisign_signature(c.raw ? c.text : base64_encode(c.text));
  ASSERT_FALSE(signature.has_value());
  EXPECT_EQ(signature.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSignature,
    testing::Values(
        MalformedCase{"Empty", "", true, kSignatureError + kLines},
        MalformedCase{"NotBase64", "%%%%", true, kSignatureError + "it is not base64 text"},
        MalformedCase{"ThreeLines", "untrusted comment: u\nRUQ=\ntrusted comment: t\n", false,
                      kSignatureError + kLines},
        MalformedCase{"TrustedPrefixMissing", "untrusted comment: u\nRUQ=\ncomment: t\nZw==\n",
                      false, kSignatureError + kLines},
        MalformedCase{"ShortSignature", signature_file("ED", 10), false,
                      kSignatureError + "the signature line is not a base64 minisign signature"},
        MalformedCase{"OtherAlgorithm", signature_file("Ex"), false,
                      kSignatureError + "unsupported signature algorithm"},
        MalformedCase{"ShortGlobal", signature_file("ED", 72, 63), false,
                      kSignatureError + "the global signature is not 64 bytes of base64"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(MinisignSignature, ReadsBothAlgorithmsAndTheTrustedComment) {
  auto prehashed = parse_minisign_signature(base64_encode(signature_file("ED")));
  ASSERT_TRUE(prehashed.has_value()) << prehashed.error();
  EXPECT_TRUE(prehashed->prehashed);
  EXPECT_EQ(prehashed->trusted_comment, "t");
  auto legacy = parse_minisign_signature(base64_encode(signature_file("Ed")));
  ASSERT_TRUE(legacy.has_value()) << legacy.error();
  EXPECT_FALSE(legacy->prehashed);
}

}  // namespace
}  // namespace wexen::update
