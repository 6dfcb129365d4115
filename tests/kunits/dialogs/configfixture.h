/*
 * Sets up a configuration dialog test over the globals it reads: the user path points at the
 * temporary home, the program path at an "app" folder holding data/languages, and `Config` at the
 * fixture's own `TKConfig` with defaults. `open()` builds and shows the dialog. `items` and `pick`
 * then read or select entries of its list widgets by object name. `package` writes a zip archive
 * to a path for tests that need package files. `TearDown` destroys the form before clearing
 * `Config`.
 */
#pragma once

#include <QListWidget>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/settings/kconfig.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "dialogs/configform.h"
#include "scripteddialogs.h"
#include "temphome.h"
#include "zipwriter.h"

namespace ktest {

// A configuration dialog over fresh settings, with the user and program
// folders in a temporary home and messages recorded.
class ConfigPageTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Both paths end in "/" because callers append relative names directly, as in
        // ApplicationPath + "data/languages".
        kolvarin::UserPath = home().string() + "/";
        kolvarin::ApplicationPath = (dir().path() / "app").string() + "/";
        std::filesystem::create_directories(kolvarin::ApplicationPath + "data/languages");
        config_.SetDefaults();
        // `Config` points at a member, so it is only valid while the fixture lives; `TearDown`
        // clears it.
        kolvarin::Config = &config_;
        kolvarin::SetDefaultLanguage(kolvarin::Language);
    }
    void TearDown() override
    {
        // The form goes first so `Config` is still set while the dialog is destroyed.
        form_.reset();
        kolvarin::Config = nullptr;
        kolvarin::SetDefaultLanguage(kolvarin::Language);
        TempHomeTest::TearDown();
    }
    void package(const std::string& path, std::vector<ZipMember> members)
    {
        ZipArchive archive;
        archive.Members = std::move(members);
        // The parent folders are made first because `ofstream` does not create them.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << WriteZip(archive);
    }
    void open()
    {
        form_ = std::make_unique<kolvarin::TfrmConfig>();
        form_->show();
    }
    QStringList items(const char* list) const
    {
        QStringList names;
        // `findChild` gives null when no list has this name, and the loop dereferences it, so the
        // name must match a list.
        auto* widget = form_->findChild<QListWidget*>(QString::fromLatin1(list));
        for (int i = 0; i < widget->count(); ++i)
            names << widget->item(i)->text();
        return names;
    }
    void pick(const char* list, const QString& name)
    {
        auto* widget = form_->findChild<QListWidget*>(QString::fromLatin1(list));
        // `front()` on an empty match list is undefined, so an item with exactly this text must
        // exist.
        widget->setCurrentItem(widget->findItems(name, Qt::MatchExactly).front());
    }

    kolvarin::TKConfig config_;
    std::unique_ptr<kolvarin::TfrmConfig> form_;
    ScriptedDialogs dialogs_;
};

} // namespace ktest
