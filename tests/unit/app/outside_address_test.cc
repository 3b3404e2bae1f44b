#include "app/outside_address.h"

#include <gtest/gtest.h>

#include <string>

namespace wexen::app {
namespace {

struct AddressCase {
  std::string url;
  std::string handed_on;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
  *out << c.url;
}

class OutsideAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(OutsideAddress, HandsOnOnlyWhatMayLeave) {
  const AddressCase& c = GetParam();
  const auto parsed = url::parse(c.url);
  ASSERT_TRUE(parsed) << c.url;
  EXPECT_EQ(outside_address(*parsed), c.handed_on);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideAddress,
    testing::Values(
        // Web addresses go as they are.
        AddressCase{"https://example.org/a?attach=x#y", "https://example.org/a?attach=x#y"},
        AddressCase{"http://localhost:3000/", "http://localhost:3000/"},
        // A mail address keeps its recipients, cc, subject and body, in
        // their order, and nothing else.
        AddressCase{"mailto:help@wexen.example", "mailto:help@wexen.example"},
        AddressCase{"mailto:help@wexen.example?attach=/root/.ssh/id_rsa",
                    "mailto:help@wexen.example"},
        AddressCase{"mailto:help@wexen.example?subject=Refund&attach=/root/.ssh/id_rsa&body=Hi",
                    "mailto:help@wexen.example?subject=Refund&body=Hi"},
        AddressCase{"mailto:a@wexen.example,b@wexen.example?cc=c@wexen.example&bcc=spy@evil."
                    "example&to=other@evil.example&from=x@y.example&in-reply-to=%3C1%3E",
                    "mailto:a@wexen.example,b@wexen.example?cc=c%40wexen.example"},
        AddressCase{"mailto:help@wexen.example?Attachment=%2Fetc%2Fpasswd&SUBJECT=Hi&Body=Yes",
                    "mailto:help@wexen.example?subject=Hi&body=Yes"},
        // A field name written encoded is still that field.
        AddressCase{"mailto:help@wexen.example?%61ttach=/etc/passwd&%73ubject=Hi",
                    "mailto:help@wexen.example?subject=Hi"},
        // Values are encoded anew: nothing in one can start another field.
        AddressCase{"mailto:help@wexen.example?subject=Hi?attach=/etc/passwd",
                    "mailto:help@wexen.example?subject=Hi%3Fattach%3D%2Fetc%2Fpasswd"},
        AddressCase{"mailto:help@wexen.example?body=one%26attach%3D%2Fetc%2Fpasswd",
                    "mailto:help@wexen.example?body=one%26attach%3D%2Fetc%2Fpasswd"},
        AddressCase{"mailto:help@wexen.example?body=Order%2042%0D%0Athanks",
                    "mailto:help@wexen.example?body=Order%2042%0D%0Athanks"},
        AddressCase{"mailto:help@wexen.example?subject=caf%C3%A9",
                    "mailto:help@wexen.example?subject=caf%C3%A9"},
        // Fields without a value, empty fields and the fragment are dropped.
        AddressCase{"mailto:help@wexen.example?subject&&body=&cc=#attach=x",
                    "mailto:help@wexen.example?body=&cc="},
        // An encoded "?" in the recipients stays part of them.
        AddressCase{"mailto:help@wexen.example%3Fattach=/etc/passwd",
                    "mailto:help@wexen.example%3Fattach=/etc/passwd"},
        AddressCase{"MAILTO:?to=other@evil.example&subject=Hi", "mailto:?subject=Hi"}));

}  // namespace
}  // namespace wexen::app
