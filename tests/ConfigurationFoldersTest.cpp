// The settings folders on Linux, from the variables that name them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"

namespace kvadrix::platform {
namespace {

// Sets (or, for nothing, unsets) a variable for one test and puts it back.
class Variable {
public:
    Variable(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string before set() runs, because setenv may invalidate
        // the pointer getenv returned. A variable that was unset leaves old_ empty, so the
        // destructor unsets it again.
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~Variable() { set(old_); }
    // A copy would restore the variable a second time, possibly in the middle of another test.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ConfigurationFolders, AreTheUsersThenTheSystems) {
    struct Case {
        std::optional<std::string> configHome, home;
        const char* user;  // the first folder; null for none
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset and HOME decides; the slash ending
    // "/home/operator/" is not doubled.
    const Case cases[] = {
        {"/srv/settings", "/home/operator", "/srv/settings"},
        {std::nullopt, "/home/operator", "/home/operator/.config"},
        {"", "/home/operator", "/home/operator/.config"},
        {"relative/settings", "/home/operator/", "/home/operator/.config"},
        {std::nullopt, std::nullopt, nullptr},
    };
    std::vector<std::string> systems = {"/etc"};
    // A build configured with /etc itself expects that folder once, not twice.
    if (std::string(KVADRIX_SYSCONFDIR) != "/etc") systems.insert(systems.begin(), KVADRIX_SYSCONFDIR);
    for (const Case& c : cases) {
        // Both variables must stay in scope until configurationFolders() has read them; each
        // iteration then restores the environment.
        Variable configHome("XDG_CONFIG_HOME", c.configHome);
        Variable home("HOME", c.home);
        std::vector<std::string> expected = systems;
        if (c.user != nullptr) expected.insert(expected.begin(), c.user);
        EXPECT_EQ(expected, configurationFolders()) << c.configHome.value_or("(unset)");
    }
}

}  // namespace
}  // namespace kvadrix::platform
