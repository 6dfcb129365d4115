/*
 * Isolates a test's file and environment state. TempDir makes a randomly named folder under the
 * system temp path and deletes it with its contents. TempHomeTest builds on TempDir to point the
 * home and XDG variables at that folder for each test. ScopedEnvironment restores one variable
 * when it is destroyed. Small helpers read whole files, decode UTF-16LE bytes, locate tests/data
 * and set headless or locale settings, all through setenv and unsetenv, which act on the whole
 * process.
 */
#include "temphome.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace ktest {

TempDir::TempDir()
{
    std::random_device rd;
    for (;;) {
        // A random number picks the name, and create_directory returns false when the folder
        // already exists, so a taken name is retried with a new number.
        auto candidate = std::filesystem::temp_directory_path() / ("kolvarin-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& bytes) const
{
    auto file = path_ / relative;
    // For a file directly in the folder, the parent path is the folder itself, which
    // create_directories accepts as already present.
    std::filesystem::create_directories(file.parent_path());
    // With trunc, a second write to the same name replaces the old content instead of adding to
    // it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::u16string FromUtf16Le(std::string_view bytes)
{
    std::u16string text;
    // Each pair is low byte then high byte: 0x41,0x00 becomes 0x0041. The uint8_t casts stop a
    // negative char from sign-extending. With five bytes the loop ends at i 4, because 5 < 5
    // fails.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    return text;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
{
    // The old value is saved before the change. An unset variable leaves old_ empty, so the
    // destructor unsets the variable rather than setting it to an empty string.
    if (const char* old = std::getenv(name_.c_str()))
        old_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

std::filesystem::path TestData(const std::string& relative)
{
    // The KOLVARIN_SOURCE_DIR macro roots the path, so it does not depend on the working
    // directory.
    return std::filesystem::path(KOLVARIN_SOURCE_DIR) / "tests" / "data" / relative;
}

void SetHeadlessEnvironment()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}

bool SetTestLocale(int category, const std::string& name)
{
    // A locale the system already has wins, and one is compiled only when this setlocale fails.
    if (std::setlocale(category, name.c_str()))
        return true;
    // "de_DE.UTF-8" splits at the dot into input de_DE and charmap UTF-8 for localedef. A name
    // without a dot cannot be split, so it fails here.
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return false;
    const auto folder = std::filesystem::temp_directory_path() / "kolvarin-test-locales";
    std::filesystem::create_directories(folder);
    const std::string command = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " " +
                                (folder / name).string() + " >/dev/null 2>&1";
    // An already compiled locale skips localedef. A failing command still counts as success if the
    // locale folder exists afterwards.
    if (!std::filesystem::exists(folder / name) && std::system(command.c_str()) != 0 &&
        !std::filesystem::exists(folder / name))
        return false;
    ::setenv("LOCPATH", folder.c_str(), 1);
    // This second setlocale searches the private folder because LOCPATH is set just before it.
    return std::setlocale(category, name.c_str()) != nullptr;
}

void TempHomeTest::SetUp()
{
    // Each test gets a new folder. Only the home subfolder is created; the XDG folders are just
    // named.
    dir_ = std::make_unique<TempDir>();
    std::filesystem::create_directories(home());
    ::setenv("KOLVARIN_HOME", home().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_->path() / "xdg-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_->path() / "xdg-config").c_str(), 1);
}

void TempHomeTest::TearDown()
{
    ::unsetenv("KOLVARIN_HOME");
    // KOLVARIN_HOME is unset first, and then resetting dir_ deletes the folder with everything the
    // test wrote.
    dir_.reset();
}

} // namespace ktest
