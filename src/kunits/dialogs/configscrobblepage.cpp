// The scrobbling page: ListenBrainz and a service of the Last.fm protocol,
// each switched on with its credentials and address, the status of its
// sender, and the log-in that turns a user name and password into the
// session key the Last.fm protocol sends with the plays (the password is
// never stored).

#include <memory>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "dialogs/configpages.h"
#include "http/fetcher.h"
#include "scrobble/klastfmprotocol.h"
#include "scrobble/kscrobbler.h"

namespace kolvarin {

namespace {

using A = TConfigArea;

// Builds three groups (ListenBrainz, a read-only text on what is sent, and the Last.fm protocol
// service); most fields are bound to the settings through AddText or AddCheck, while the password,
// the log-in button and its result label are plain widgets with no binding.
class TScrobblePage : public TConfigPageWidget {
public:
    explicit TScrobblePage(MarkFunction mark) : TConfigPageWidget(TConfigPage::Scrobbling, std::move(mark))
    {
        QGroupBox* g = AddGroup("gbScrobbleListenBrainz", -1);
        g->setTitle(Text(TOwnText::ScrobbleListenBrainz));
        AddCheck(g, "cbListenBrainzEnabled", Text(TOwnText::ScrobbleSend), A::Scrobbling,
                 [](TKConfig& c) -> bool& { return c.ListenBrainz.Enabled; });
        // Secret returns the same edit it is given, so it can wrap AddText in place.
        Secret(AddText(g, "edtListenBrainzToken", Text(TOwnText::ScrobbleToken), A::Scrobbling, 0,
                       [](TKConfig& c) -> std::string& { return c.ListenBrainz.Token; }));
        AddAddress(g, "edtListenBrainzURL", [](TKConfig& c) -> std::string& { return c.ListenBrainz.URL; });
        // Slot 0 is ListenBrainz and slot 1 is Last.fm; ShowStatus reads both in that same order.
        status_[0] = AddStatus(g, "lblListenBrainzStatus");

        g = AddGroup("gbScrobbleRules", -1);
        g->setTitle(Text(TOwnText::ScrobbleWhatIsSent));
        auto* rules = new QLabel(Text(TOwnText::ScrobbleRules), g);
        rules->setObjectName(QStringLiteral("lblScrobbleRules"));
        rules->setWordWrap(true);
        AddRow(g, {}, rules);

        g = AddGroup("gbScrobbleLastFm", -1, 1);
        g->setTitle(Text(TOwnText::ScrobbleLastFm));
        AddCheck(g, "cbLastFmEnabled", Text(TOwnText::ScrobbleSend), A::Scrobbling,
                 [](TKConfig& c) -> bool& { return c.LastFmProtocol.Enabled; });
        // The Last.fm edits are kept as members because LogIn reads their current text, whether or
        // not it has been applied yet.
        url_ = AddAddress(g, "edtLastFmURL", [](TKConfig& c) -> std::string& { return c.LastFmProtocol.URL; });
        apiKey_ = AddText(g, "edtLastFmAPIKey", Text(TOwnText::ScrobbleAPIKey), A::Scrobbling, 0,
                          [](TKConfig& c) -> std::string& { return c.LastFmProtocol.APIKey; });
        secret_ = Secret(AddText(g, "edtLastFmSecret", Text(TOwnText::ScrobbleSecret), A::Scrobbling, 0,
                                 [](TKConfig& c) -> std::string& { return c.LastFmProtocol.Secret; }));
        user_ = AddText(g, "edtLastFmUser", Text(TOwnText::ScrobbleUser), A::Scrobbling, 0,
                        [](TKConfig& c) -> std::string& { return c.LastFmProtocol.User; });
        // The password only serves the log-in: no binding, never stored.
        password_ = new QLineEdit(g);
        password_->setObjectName(QStringLiteral("edtLastFmPassword"));
        password_->setEchoMode(QLineEdit::Password);
        AddRow(g, Text(TOwnText::ScrobblePassword), password_);
        logIn_ = new QPushButton(Text(TOwnText::ScrobbleLogIn), g);
        logIn_->setObjectName(QStringLiteral("btnLastFmLogIn"));
        AddRow(g, {}, logIn_);
        logInResult_ = new QLabel(g);
        logInResult_->setObjectName(QStringLiteral("lblLastFmLogIn"));
        logInResult_->setWordWrap(true);
        AddRow(g, {}, logInResult_);
        // The log-in writes the key it gets into this bound field, so the key takes the same path
        // as a key typed by hand.
        sessionKey_ = Secret(AddText(g, "edtLastFmSessionKey", Text(TOwnText::ScrobbleSessionKey), A::Scrobbling, 0,
                                     [](TKConfig& c) -> std::string& { return c.LastFmProtocol.SessionKey; }));
        status_[1] = AddStatus(g, "lblLastFmStatus");
        connect(logIn_, &QPushButton::clicked, this, [this] { LogIn(); });
        FinishColumns();
    }

    void Load() override
    {
        // The base Load fills the bound fields first; the steps below only adjust what it has
        // filled.
        TConfigPageWidget::Load();
        // An address shows from its start, not its end.
        for (QLineEdit* address : findChildren<QLineEdit*>())
            address->setCursorPosition(0);
        // No binding reloads the password, so it is cleared here, and an old log-in message is
        // hidden.
        password_->clear();
        ShowLogIn({});
        // The status follows the scrobbler there is now.
        statusChanged_ = Scrobbler ? Scrobbler->StatusChanged.Connect([this] { ShowStatus(); }) : TKConnection();
        // Shows the status once now, since the connection above only reacts to later changes.
        ShowStatus();
    }

private:
    // Shown while it is edited, dots otherwise.
    static QLineEdit* Secret(QLineEdit* edit)
    {
        edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        return edit;
    }

    // A server's address: the text check of AddText, then the scheme.
    QLineEdit* AddAddress(QGroupBox* group, const char* name, std::function<std::string&(TKConfig&)> field)
    {
        const QString label = Text(TOwnText::ScrobbleServer);
        QLineEdit* edit = AddText(group, name, label, A::Scrobbling, 0, std::move(field));
        // The label without its colon is used in the error text, e.g. "Server:" gives "Server".
        const QString plain = QString(label).remove(QLatin1Char(':'));
        auto check = [edit, plain] {
            const QString text = edit->text().trimmed();
            if (text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
                return QString();
            return QStringLiteral("%1: an address beginning with https:// or http://.").arg(plain);
        };
        // This is a second binding on the same edit, and its load and store do nothing, so it adds
        // only the scheme check. AddText's own binding still loads and stores the field.
        AddBinding({edit, A::Scrobbling, plain, [] {}, check, [] {}});
        return edit;
    }

    QLabel* AddStatus(QGroupBox* group, const char* name)
    {
        auto* label = new QLabel(group);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AddRow(group, Text(TOwnText::ScrobbleStatus), label);
        return label;
    }

    void ShowStatus()
    {
        static constexpr TKScrobbleService services[2] = {TKScrobbleService::ListenBrainz, TKScrobbleService::LastFm};
        for (size_t i = 0; i < 2; ++i)
            status_[i]->setText(Scrobbler ? QString::fromStdU16String(Scrobbler->StatusText(services[i]))
                                          : Text(TOwnText::ScrobbleStatusOff));
    }

    // auth.getMobileSession with what the fields hold now, applied or not.
    void LogIn()
    {
        QStringList missing;
        std::vector<std::string> values;
        // The order of this list fixes the indices used below: 0 address, 1 API key, 2 secret, 3
        // user, 4 password.
        for (const auto& [edit, label] : {std::pair{url_, TOwnText::ScrobbleServer},
                                          {apiKey_, TOwnText::ScrobbleAPIKey},
                                          {secret_, TOwnText::ScrobbleSecret},
                                          {user_, TOwnText::ScrobbleUser},
                                          {password_, TOwnText::ScrobblePassword}}) {
            // The password is taken untrimmed, so leading or trailing spaces stay part of it;
            // every other field is trimmed.
            values.push_back((edit == password_ ? edit->text() : edit->text().trimmed()).toStdString());
            if (values.back().empty())
                missing << Text(label).remove(QLatin1Char(':'));
        }
        // If any field is empty, the message names each one, e.g. "API key, Password", and nothing
        // is sent.
        if (!missing.isEmpty()) {
            ShowLogIn(
                Language.Format(TOwnText::ScrobbleLogInFailed, missing.join(QStringLiteral(", ")).toStdU16String()));
            return;
        }
        // The fetcher is created on the first log-in, with this page as its parent.
        if (!fetcher_)
            fetcher_ = std::make_unique<http::Fetcher>(this);
        // Cancels any request still pending from an earlier click before a new one is sent.
        fetcher_->cancelAll();
        // The button stays disabled until the answer arrives; the callback enables it again
        // whether the log-in succeeded or failed.
        logIn_->setEnabled(false);
        ShowLogIn(Language.Text(TOwnText::ScrobbleLoggingIn));
        // The shared secret and the password go to LastFmSessionAnswer along with the result.
        const std::vector<std::string> secrets{values[2], values[4]};
        fetcher_->send(LastFmSessionRequest(values[0], values[1], values[2], values[3], values[4]),
                       [this, secrets](const http::HttpResult& result) {
                           logIn_->setEnabled(true);
                           const TKLastFmSession session = LastFmSessionAnswer(result, secrets);
                           // An answer with no key leaves the session-key field as it was and
                           // shows the answer's error text.
                           if (session.Key.empty()) {
                               ShowLogIn(Language.Format(TOwnText::ScrobbleLogInFailed, Utf8ToUtf16(session.Error)));
                               return;
                           }
                           sessionKey_->setText(QString::fromStdString(session.Key));
                           password_->clear();
                           // The name shown is whatever the user field holds when the answer
                           // arrives, which may differ from the name sent if it was edited in
                           // between.
                           ShowLogIn(Language.Format(TOwnText::ScrobbleLoggedIn, user_->text().toStdU16String()));
                       });
    }

    void ShowLogIn(const std::u16string& text)
    {
        logInResult_->setText(QString::fromStdU16String(text));
        // An empty text hides the label, so no empty row is shown.
        logInResult_->setVisible(!text.empty());
    }

    QLabel* status_[2] = {};
    QLineEdit* url_ = nullptr;
    QLineEdit* apiKey_ = nullptr;
    QLineEdit* secret_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* sessionKey_ = nullptr;
    QPushButton* logIn_ = nullptr;
    QLabel* logInResult_ = nullptr;
    TKConnection statusChanged_;
    std::unique_ptr<http::Fetcher> fetcher_; // last: it goes first, before the fields its answer fills
};

} // namespace

// The constructor does not load, so the page is loaded once here before the dialog gets it.
TConfigPageWidget* CreateScrobbleConfigPage(TConfigPageWidget::MarkFunction mark)
{
    auto* page = new TScrobblePage(std::move(mark));
    page->Load();
    return page;
}

} // namespace kolvarin
