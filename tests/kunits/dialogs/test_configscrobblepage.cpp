// The scrobbling page: its settings, the address check, the log-in that
// fetches a session key, and the scrobbler's status.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "configfixture.h"
#include "recording_server.h"
#include "scrobble/kscrobbler.h"

using namespace kolvarin;

namespace {

class ScrobblePageTest : public ktest::ConfigPageTest {
protected:
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        open();
        // Every test starts on the scrobbling page.
        form_->ShowPage(TConfigPage::Scrobbling);
    }
    template <typename T = QLineEdit>
    T* control(const char* name) const
    {
        T* found = form_->findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Types into a field as a user would.
    void type(const char* name, const QString& text) const
    {
        QLineEdit* edit = control(name);
        // Selecting all and pressing Backspace clears the field through key events, so the field
        // changes the way it does under the keyboard before the new text is typed.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    QString shown(const char* label) const { return control<QLabel>(label)->text(); }
};

TEST_F(ScrobblePageTest, ServicesAreOffUntilTheUserGivesTheirCredentials)
{
    EXPECT_EQ(form_->lblBookTitle()->text(), QStringLiteral("Scrobbling"));
    EXPECT_FALSE(control<QCheckBox>("cbListenBrainzEnabled")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("cbLastFmEnabled")->isChecked());
    EXPECT_EQ(control("edtListenBrainzURL")->text(), QStringLiteral("https://api.listenbrainz.org"));
    EXPECT_EQ(control("edtLastFmURL")->text(), QStringLiteral("https://libre.fm/2.0/"));
    // The token shows while it is edited, but the password is always hidden.
    EXPECT_EQ(control("edtListenBrainzToken")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    EXPECT_EQ(control("edtLastFmPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(shown("lblListenBrainzStatus"), QStringLiteral("Switched off"));

    control<QCheckBox>("cbListenBrainzEnabled")->setChecked(true);
    type("edtListenBrainzToken", QStringLiteral("my-token"));
    // The password is typed, yet the check below finds no trace of it in the saved file.
    type("edtLastFmPassword", QStringLiteral("never-kept"));
    ASSERT_TRUE(form_->Apply()) << form_->ErrorText().toStdString();
    EXPECT_TRUE(config_.ListenBrainz.Enabled);
    EXPECT_EQ(config_.ListenBrainz.Token, "my-token");
    const auto file = dir().path() / "config.xml";
    config_.SaveToFile(file.string());
    // Searches the raw saved text, so the password may not appear in any element or attribute.
    EXPECT_EQ(ktest::readFile(file).find("never-kept"), std::string::npos);
}

TEST_F(ScrobblePageTest, AServerAddressMustBeAnHttpAddress)
{
    type("edtListenBrainzURL", QStringLiteral("api.listenbrainz.org"));
    // An address with no scheme makes Apply fail and leaves the stored address as it was.
    EXPECT_FALSE(form_->Apply());
    EXPECT_EQ(form_->ErrorText(), QStringLiteral("Server: an address beginning with https:// or http://."));
    EXPECT_EQ(config_.ListenBrainz.URL, "https://api.listenbrainz.org");
    // The scheme is matched without regard to case, and the address is stored exactly as typed.
    type("edtListenBrainzURL", QStringLiteral("HTTP://lb.example"));
    EXPECT_TRUE(form_->Apply());
    EXPECT_EQ(config_.ListenBrainz.URL, "HTTP://lb.example");
}

TEST_F(ScrobblePageTest, LoggingInFetchesTheSessionKeyAndForgetsThePassword)
{
    // Points the TLS client at the test CA file, so it accepts the local server's certificate.
    const ktest::ScopedEnvironment trust("SSL_CERT_FILE", ktest::TlsFront::caFile().string());
    // The server sends a session only when the form's password field is "right pw"; any other
    // password gets a 403 with error 4.
    ktest::RecordingServer service([](const ktest::RecordingServer::Request& r) {
        ktest::RecordingServer::Answer answer;
        const QUrlQuery form(QString::fromStdString(r.Body));
        if (form.queryItemValue(QStringLiteral("password")) == QStringLiteral("right pw"))
            answer.Body = R"({"session":{"name":"ann","key":"0123456789abcdef","subscriber":0}})";
        else
            answer = {403, R"({"error":4,"message":"Authentication Failed"})"};
        return answer;
    });
    type("edtLastFmURL", QString::fromStdString(service.url("/2.0/")));
    type("edtLastFmAPIKey", QStringLiteral("KEY"));
    type("edtLastFmSecret", QStringLiteral("SECRET"));
    type("edtLastFmUser", QStringLiteral("ann"));
    auto* logIn = control<QPushButton>("btnLastFmLogIn");
    logIn->click();
    // With no password, the log-in fails before sending anything.
    EXPECT_EQ(shown("lblLastFmLogIn"), QStringLiteral("Logging in failed: Password"));
    EXPECT_TRUE(service.requests().empty());

    type("edtLastFmPassword", QStringLiteral("wrong"));
    logIn->click();
    // The button is off while the log-in runs, so the test waits up to 10 seconds for it to be
    // enabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logIn->isEnabled(); }, 10000));
    // The message joins the server's text and its error number.
    EXPECT_EQ(shown("lblLastFmLogIn"), QStringLiteral("Logging in failed: Authentication Failed (error 4)"));
    EXPECT_TRUE(control("edtLastFmSessionKey")->text().isEmpty());

    type("edtLastFmPassword", QStringLiteral("right pw"));
    logIn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logIn->isEnabled(); }, 10000));
    EXPECT_EQ(control("edtLastFmSessionKey")->text(), QStringLiteral("0123456789abcdef"));
    EXPECT_TRUE(control("edtLastFmPassword")->text().isEmpty());
    EXPECT_TRUE(shown("lblLastFmLogIn").startsWith(QStringLiteral("Logged in as ann.")));
    const auto requests = service.requests();
    // Two requests were made, for the wrong and the right password, and the one with no password
    // sent none.
    ASSERT_EQ(requests.size(), 2u);
    const QUrlQuery sent(QString::fromStdString(requests[1].Body));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("method")), QStringLiteral("auth.getMobileSession"));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("username")), QStringLiteral("ann"));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("api_key")), QStringLiteral("KEY"));

    // Apply keeps the session key, never the password.
    control<QCheckBox>("cbLastFmEnabled")->setChecked(true);
    ASSERT_TRUE(form_->Apply()) << form_->ErrorText().toStdString();
    EXPECT_EQ(config_.LastFmProtocol.SessionKey, "0123456789abcdef");
    EXPECT_EQ(config_.LastFmProtocol.User, "ann");
    const auto file = dir().path() / "config.xml";
    config_.SaveToFile(file.string());
    EXPECT_EQ(ktest::readFile(file).find("right pw"), std::string::npos);
}

TEST_F(ScrobblePageTest, ThePageShowsWhatTheScrobblerSaysAsItChanges)
{
    // A real scrobbler, keeping its queue in a file under the test home.
    TKScrobbler scrobbler((home() / "scrobbles.json").string());
    // The global is set before the form is shown again so that the reloaded page hears this
    // scrobbler.
    Scrobbler = &scrobbler;
    form_->hide();
    form_->show(); // the page loads again and hears the scrobbler
    TKConfig settings = config_;
    settings.LastFmProtocol.Enabled = true;
    // Last.fm is switched on with no credentials, so the scrobbler refuses and names all three
    // missing values.
    scrobbler.Apply(settings);
    // Cleared before the scrobbler goes out of scope at the end of the test; the label keeps the
    // text it was given.
    Scrobbler = nullptr;
    EXPECT_EQ(shown("lblLastFmStatus"),
              QStringLiteral("Refused: missing the API key, the shared secret and the session key. 0 plays wait "
                             "until other credentials are applied."));
    EXPECT_EQ(shown("lblListenBrainzStatus"), QStringLiteral("Switched off"));
}

} // namespace
