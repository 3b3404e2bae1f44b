#include "support/app/immutable_attribute.h"

namespace wexen::test::commands {

// Windows has no immutable attribute: the cases that need one skip.
ImmutableAttribute::ImmutableAttribute(std::filesystem::path path)
    : path_(std::move(path)), why_not_("Windows keeps no immutable attribute") {}

ImmutableAttribute::~ImmutableAttribute() = default;

AttributeCapableDir::AttributeCapableDir() : why_not_("Windows keeps no immutable attribute") {}

AttributeCapableDir::~AttributeCapableDir() = default;

}  // namespace wexen::test::commands
