// The class on a PostgreSQL server, against a real one started here: the
// set-up run twice, the roles enforced, values that never reach the SQL,
// sslmode, the class list and its copy, the class read as records in local
// time, and the server's options and check. Computers playing while the
// server fails are in test_server_outages.
#include "DesktopLocale.h"
#include "Export.h"
#include "GameOptions.h"
#include "PgServer.h"
#include "RecordReading.h"
#include "RecordStore.h"
#include "RecordTesting.h"
#include "Recorder.h"
#include "ServerClassCopies.h"
#include "ServerClassList.h"
#include "ServerCommands.h"
#include "ServerConnection.h"
#include "ServerRounds.h"
#include "ServerSchema.h"
#include "ServerSender.h"
#include "ServerTesting.h"
#include "TimeZone.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quiltaro;
using namespace quiltaro::test;

class ServerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ClassServer classServer;
    PgServer* server = nullptr;
    QString freshDatabase() { return classServer.freshDatabase(); }
    qint64 onServer(const QString& db) const { return classServer.onServer(db); }

private slots:
    void initTestCase() {
        QUILTARO_ADOPT_DESKTOP_LOCALE();
        QVERIFY(dir.isValid());
        classServer.start();
        server = classServer.server.get();
    }

    // Run again, the set-up changes nothing; a right given by hand to a
    // group is taken back.
    void setUpTwiceChangesNothing() {
        const QString db = freshDatabase();
        QVERIFY(!db.isEmpty());
        QString out, err;
        QTextStream o(&out), e(&err);
        const QString conninfo = server->conninfo("admin", db) + " password=sekret";
        QCOMPARE(setupServer(conninfo, o, e), 0);
        QVERIFY2(out.contains("était déjà prêt : rien n'a été changé"), qPrintable(out));
        QVERIFY(!out.contains("sekret") && out.contains("password=********"));
        QCOMPARE(server->exec("GRANT SELECT ON quiltaro.rounds TO quiltaro_eleve", "admin", db),
                 QString());
        out.clear();
        QCOMPARE(setupServer(conninfo, o, e), 0);
        QVERIFY2(out.contains("est prêt"), qPrintable(out));
        QVERIFY(!server->exec("SELECT * FROM quiltaro.rounds", "poste1", db).isEmpty());
        // A pupil's role cannot set the server up.
        out.clear();
        QCOMPARE(setupServer(server->conninfo("poste1", db), o, e), 1);
        QVERIFY2(err.contains("n'a pas pu être préparé"), qPrintable(err));
    }

    // The pupils' role adds a round, and can neither read, change nor delete
    // one, its own included, nor see more of the class list than its names.
    void rolesAreEnforced() {
        const QString db = freshDatabase();
        ServerConnection pupil(server->conninfo("poste1", db));
        const RoundRecord round = knownRounds()[0];
        QVERIFY2(sendRound(pupil, round, "CM1"), qPrintable(pupil.problem()));
        QVERIFY(sendRound(pupil, round, "CM1")); // again, after a lost answer
        QCOMPARE(onServer(db), qint64(1));
        for (const char* forbidden :
             {"SELECT count(*) FROM quiltaro.rounds", "SELECT pupil FROM quiltaro.rounds",
              "UPDATE quiltaro.rounds SET pupil = 'x'", "DELETE FROM quiltaro.rounds",
              "TRUNCATE quiltaro.rounds",
              "INSERT INTO quiltaro.rounds (id, pupil, game_token, game_started, started, ended,"
              " score_before, score_after, low_bound, high_bound, red_value, ending, answers,"
              " verdicts) VALUES (gen_random_uuid(), 'x', 'g', now(), now(), now(), 0, 0, 0, 1,"
              " 0, 'won', '{}', '{}') ON CONFLICT (id) DO NOTHING",
              "INSERT INTO quiltaro.rounds (id, pupil, game_token, game_started, started, ended,"
              " score_before, score_after, low_bound, high_bound, red_value, ending, answers,"
              " verdicts, sent_by) VALUES (gen_random_uuid(), 'x', 'g', now(), now(), now(), 0,"
              " 0, 0, 1, 0, 'won', '{}', '{}', 'prof')",
              "SELECT changed_by FROM quiltaro.class_lists",
              "INSERT INTO quiltaro.class_lists (position, name) VALUES (0, 'Intrus')",
              "DELETE FROM quiltaro.class_lists", "SELECT * FROM quiltaro.version",
              "CREATE TABLE quiltaro.mine (x int)"}) {
            const QString error = server->exec(forbidden, "poste1", db);
            QVERIFY2(error.contains("permission denied"), forbidden);
        }
        QCOMPARE(server->exec("SELECT name FROM quiltaro.class_lists", "poste1", db), QString());
        // The teacher reads everything, edits the list and erases.
        ServerConnection teacher(server->conninfo("prof", db));
        const ServerRounds read = readServerRounds(teacher, "CM1");
        QVERIFY(read.ok);
        QCOMPARE(read.rounds.size(), size_t(1));
        QVERIFY(writeServerClassList(teacher, "CM1", {"Léa", "Noé"}));
        QCOMPARE(server->exec("DELETE FROM quiltaro.rounds", "prof", db), QString());
        QCOMPARE(onServer(db), qint64(0));
        // The pupils' role reading the rounds is told, in French.
        const ServerRounds refused = readServerRounds(pupil, "CM1");
        QVERIFY(!refused.ok);
        QVERIFY(pupil.problem().startsWith("ce rôle n'en a pas le droit sur le serveur"));
    }

    // Whatever a round holds arrives as it was, as a value: quotes, braces,
    // backslashes, SQL, NUL characters. (Numbers that are not numbers, the
    // server refuses: test_server_trust.)
    void hostileValuesStayValues() {
        const QString db = freshDatabase();
        ServerConnection pupil(server->conninfo("poste1", db));
        RoundRecord r = knownRounds()[2];
        r.pupil = "Zoé'); DROP TABLE quiltaro.rounds; --";
        r.gameToken = "\\\"{a,b}\"";
        r.guesses = {{"1';DELETE FROM r;--", Verdict::Outside},
                     {"{\"x\",NULL}", Verdict::TooLow},
                     {"NULL", Verdict::TooHigh},
                     {"", Verdict::TooHigh},
                     {std::string("a\0b", 3), Verdict::TooHigh},
                     {"37.1", Verdict::Right}};
        QVERIFY2(sendRound(pupil, r, "C'M1 \\"), qPrintable(pupil.problem()));
        ServerConnection teacher(server->conninfo("prof", db));
        const ServerRounds read = readServerRounds(teacher, "C'M1 \\");
        QVERIFY2(read.ok, qPrintable(teacher.problem()));
        QCOMPARE(read.rounds.size(), size_t(1));
        const RoundRecord& back = read.rounds[0];
        QCOMPARE(back.pupil, r.pupil);
        QCOMPARE(back.gameToken, r.gameToken);
        QCOMPARE(back.guesses.size(), r.guesses.size());
        for (size_t i = 0; i < r.guesses.size(); ++i)
            if (i != 4)
                QCOMPARE(back.guesses[i], r.guesses[i]);
        QCOMPARE(back.guesses[4].answer, std::string("ab")); // a text column takes no NUL
        // A pupil's name too long for the server is cut, not refused.
        r.pupil = QString(5000, 'x');
        r.started = r.started.addSecs(1);
        QVERIFY(sendRound(pupil, r, ""));
        QCOMPARE(server->value("SELECT max(length(pupil)) FROM quiltaro.rounds", "admin", db),
                 QVariant(200));
    }

    // sslmode is what the connection string says: a server without SSL is
    // refused to sslmode=require, before any role is asked for.
    void sslModeIsHonoured() {
        const QString tcp =
            QString("host=127.0.0.1 port=%1 dbname=postgres user=prof password=sekret")
                .arg(server->port());
        ServerConnection required(tcp + " sslmode=require");
        QVERIFY(!required.open());
        QVERIFY(required.problem().startsWith(
            "la connexion chiffrée demandée (sslmode) n'a pas pu être établie avec le serveur"));
        ServerConnection plain(tcp + " sslmode=disable");
        QVERIFY(!plain.open());
        QVERIFY(plain.problem().startsWith("le serveur refuse ce poste : une ligne de son "
                                           "pg_hba.conf rejette"));
        QVERIFY(!plain.detail().contains("sekret") && !required.detail().contains("sekret"));
        // The URI form says the same as the keywords, and its password is masked too.
        ConnParams params;
        QVERIFY(parseConnInfo("postgresql://prof:sekret@127.0.0.1:5432/classe?sslmode=require",
                              params));
        QCOMPARE(params["sslmode"], QString("require"));
        QCOMPARE(params["dbname"], QString("classe"));
        QVERIFY(!maskedConnInfo("postgresql://prof:sekret@h/db").contains("sekret"));
        QVERIFY(!maskedConnInfo("host=h password='se cret'").contains("cret"));
        QVERIFY(!parseConnInfo("host=h password='unterminated", params));
    }

    // The class list lives on the server; this computer keeps a copy for
    // when the server cannot be reached.
    void theClassListIsCopiedForWhenTheServerIsAway() {
        const QString db = freshDatabase();
        ServerConnection teacher(server->conninfo("prof", db));
        QVERIFY(writeServerClassList(teacher, "CM2", {" Léa ", "Noé", "Léa", "", "Zoé"}));
        QFile::remove(serverClassCopyOf("CM2"));
        ServerConnection pupil(server->conninfo("poste1", db));
        QStringList names;
        QVERIFY(readServerClassList(pupil, "CM2", names));
        QCOMPARE(names, QStringList({"Léa", "Noé", "Zoé"}));
        QVERIFY(!writeServerClassList(pupil, "CM2", {"Intrus"}));
        QVERIFY(refreshClassCopies(pupil));
        const ServerSettings settings{server->conninfo("poste1", db), "CM2", ""};
        QCOMPARE(readClassList(serverClassCopyOf("CM2")), names);
        ServerConnection away(QString("host=%1 dbname=x").arg(dir.filePath("nowhere")));
        QVERIFY(!refreshClassCopies(away));
        QCOMPARE(readClassList(serverClassCopyOf("CM2")), names);
        QVERIFY(writeServerClassList(teacher, "CM2", QStringList()));
        QVERIFY(!QFile::exists(serverClassCopyOf("CM2")));
        QVERIFY(refreshClassCopies(pupil));
        QVERIFY(!QFile::exists(serverClassCopyOf("CM2")));

        // The teacher's window edits the list and its levels on the server;
        // a pupils' computer cannot, and is told why.
        QString problem;
        const ClassList levelled = parseClassList("niveau : dixiemes\nInès\nTom : entiers\n");
        QVERIFY(serverClassListPlace({server->conninfo("prof", db), "CM2", ""})
                    .write(levelled, &problem));
        ClassList read;
        QVERIFY(serverClassListPlace(settings).read(read, &problem));
        QCOMPARE(read, levelled);
        QVERIFY(!serverClassListPlace(settings).write(parseClassList("Intrus"), &problem));
        QVERIFY(problem.contains("serveur"));
        QVERIFY(readServerClassList(pupil, "CM2", names));
        QCOMPARE(names, QStringList({"Inès", "Tom"}));
        // The game reads the levels from this computer's copy.
        QVERIFY(refreshClassCopies(pupil));
        QCOMPARE(readClassListFile(serverClassCopyOf("CM2")), levelled);
    }

    // What the teacher's view reads: the rounds as a record gives them, and
    // then only those that arrived since.
    void theClassIsReadAsRecords() {
        const QString db = freshDatabase();
        ServerConnection pupil(server->conninfo("poste1", db));
        std::vector<RoundRecord> rounds = knownRounds();
        for (RoundRecord& r : rounds)
            r.pupil = r.gameToken == "a" ? "Léa" : "Noé";
        // The kind played and the levels set go along; a round without them stays so.
        rounds[2].kind = NumberKind::Hundredths, rounds[2].levels = parseLevel("centiemes");
        QVERIFY(sendRound(pupil, rounds[2], "CM1"));
        QVERIFY(sendRound(pupil, rounds[0], "CM1"));
        RoundRecord other = rounds[0];
        other.gameToken = "c";
        // A round's own class goes, the computer's only for rounds without one.
        other.className = "CE2";
        QVERIFY(sendRound(pupil, other, "CM1")); // another class's
        ServerConnection teacher(server->conninfo("prof", db));
        ServerRounds read = readServerRounds(teacher, "CM1");
        QVERIFY(read.ok);
        QCOMPARE(read.rounds.size(), size_t(2));
        QVERIFY(sendRound(pupil, rounds[1], "CM1"));
        QVERIFY(readNewRounds(teacher, "CM1", read));
        for (RoundRecord& r : rounds)
            r.className = "CM1";
        QVERIFY(read.rounds == rounds); // oldest first, whatever order they came in
        QVERIFY(readNewRounds(teacher, "CM1", read));
        QCOMPARE(read.rounds.size(), size_t(3));
        // Without a class named, the whole school.
        QCOMPARE(readServerRounds(teacher, "").rounds.size(), size_t(4));

        // The teacher's CSV of the class: the French one, a line a round,
        // with each round's pupil, and not the other class's.
        const QString csv = QDir::temp().filePath("classe-serveur.csv");
        QString said;
        QTextStream err(&said);
        ClassRecord ofServer;
        QVERIFY(readServerClass({server->conninfo("prof", db), "CM1", ""}, ofServer, err));
        QCOMPARE(exportClassCsv(ofServer, csv, err, {}), 0);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // the mark French spreadsheets want
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 3);
        QVERIFY(lines[0].contains(';'));
        QCOMPARE(lines.filter(QRegularExpression("^CM1;\"?Léa\"?;")).size(), 2);
        QCOMPARE(lines.filter(QRegularExpression("^CM1;\"?Noé\"?;")).size(), 1);
        QFile::remove(csv);
        QVERIFY2(said.contains("3 manches de 2 élèves écrites dans"), qPrintable(said));
    }

    // Times come back in local time, right on either side of a change of
    // the clocks, even within a round.
    void timesAreLocalAcrossAChangeOfTheClocks() {
        const TimeZone paris("Europe/Paris");
        const QString db = freshDatabase();
        ServerConnection pupil(server->conninfo("poste1", db));
        RoundRecord r = knownRounds()[0];
        // The clocks went from 2:00 to 3:00 on 29 March 2026, at 1:00 UTC.
        r.gameStarted = QDateTime(QDate(2026, 3, 28), QTime(23, 50), Qt::UTC);
        r.started = QDateTime(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC);
        r.ended = QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
        QVERIFY(sendRound(pupil, r, ""));
        r.gameToken = "b";
        r.started = r.started.addDays(1), r.ended = r.ended.addDays(1);
        QVERIFY(sendRound(pupil, r, ""));
        ServerConnection teacher(server->conninfo("prof", db));
        const ServerRounds read = readServerRounds(teacher, "");
        QCOMPARE(read.rounds.size(), size_t(2));
        const QString format = "dd HH:mm";
        QCOMPARE(read.rounds[0].gameStarted.toString(format), QString("29 00:50"));
        QCOMPARE(read.rounds[0].started.toString(format), QString("29 01:30"));
        QCOMPARE(read.rounds[0].ended.toString(format), QString("29 03:30"));
        QCOMPARE(read.rounds[1].started.toString(format), QString("30 02:30"));
        QCOMPARE(read.rounds[1].ended.toString(format), QString("30 03:30"));
    }

    // The two options of the server, and a password never echoed back.
    void theServerOptions() {
        Options o = parseOptions({"--setup-server", "host=h dbname=d"});
        QCOMPARE(int(o.mode), int(Options::Mode::SetupServer));
        QCOMPARE(o.server, QString("host=h dbname=d"));
        QCOMPARE(int(parseOptions({"--check-server"}).mode), int(Options::Mode::CheckServer));
        for (const QStringList& wrong :
             {QStringList{"--setup-server"}, QStringList{"--setup-server", " "},
              QStringList{"--setup-server", "host=h", "--check-server"},
              QStringList{"--setup-server", "host=h", "--setup-server", "host=i"}})
            QCOMPARE(int(parseOptions(wrong).mode), int(Options::Mode::Wrong));
        // Unquoted in the shell, the string comes in pieces.
        o = parseOptions({"--setup-server", "host=h", "password=sekret"});
        QCOMPARE(int(o.mode), int(Options::Mode::Wrong));
        QVERIFY2(!o.error.contains("sekret"), qPrintable(o.error));
        QVERIFY(usage().contains("--setup-server") && usage().contains("--check-server"));
    }

    // --check-server tells, in French, whether this computer can send, and why not.
    void theCheckSaysWhy() {
        const QString db = freshDatabase();
        QCOMPARE(server->exec("CREATE ROLE visiteur LOGIN").isEmpty(), true);
        const struct {
            QString conninfo;
            int status;
            QString says;
        } cases[] = {
            {server->conninfo("poste1", db), 0, "Ce poste peut envoyer ses manches"},
            {server->conninfo("prof", db), 0, "qui peut aussi lire les résultats"},
            {server->conninfo("visiteur", db), 1, "faites-en un membre de quiltaro_eleve"},
            {server->conninfo("poste1", "postgres"), 1, "n'est pas encore préparé"},
            {server->conninfo("poste1", "absente"), 1, "n'existe pas sur le serveur"},
            {QString("host=%1 dbname=x password=sekret").arg(dir.filePath("nowhere")), 1,
             "ne peut pas joindre le serveur"},
            // A password with an unquoted space: libpq's complaint would quote
            // the word after the space.
            {"host=h dbname=x password=sek sekret", 1, "entre apostrophes"},
            {"host=h password='sekret", 1, "apostrophe ouverte"},
            {"postgresql://u:sekret@[h/x", 1, "mal formée"},
        };
        for (const auto& c : cases) {
            QString out;
            QTextStream o(&out);
            QCOMPARE(checkServer({c.conninfo, "", "quiltaro.conf"}, o), c.status);
            QVERIFY2(out.contains(c.says), qPrintable(out));
            QVERIFY(!out.contains("sekret"));
        }
        // The class it read, or that there is none; one refused sends nothing.
        QString out;
        QTextStream o(&out);
        QCOMPARE(checkServer({server->conninfo("poste1", db), "", "quiltaro.conf"}, o), 0);
        QVERIFY2(out.contains("Aucune classe n'est nommée"), qPrintable(out));
        out.clear();
        QCOMPARE(checkServer({server->conninfo("poste1", db), "CM1-B", "quiltaro.conf"}, o), 0);
        QVERIFY2(out.contains("Classe de ce poste : CM1-B (lue dans quiltaro.conf)."),
                 qPrintable(out));
        out.clear();
        ServerSettings refused{server->conninfo("poste1", db), "", "quiltaro.conf"};
        refused.classProblem = "class= dans quiltaro.conf : « CE2, CM1 » contient une virgule";
        QCOMPARE(checkServer(refused, o), 1);
        QVERIFY2(out.contains("« CE2, CM1 » contient une virgule") &&
                     out.contains("restent sur ce poste"),
                 qPrintable(out));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ServerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_server.moc"
