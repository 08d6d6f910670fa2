// varkendale-play_ts: plays a transport-stream file through the playback graph without a
// display (Qt's offscreen platform) and writes the picture shown after a given number of
// seconds to an image file, so anyone can look at what the graph shows.
//
//   varkendale-play_ts FILE --video-pid PID --audio-pid PID --video-codec Mpeg2|H264|H265|Mpeg1
//                      --audio-codec MPA|AAC|AC3 [--seconds S] [--snapshot OUT.png]
//                      [--use-template] [--template-dir DIR] [--save-graph] [--dot]
//                      [--speed X] [--blocks N] [--hold-gui MS]
//
// --hold-gui holds the GUI thread that long once a few frames have been painted (as a long
// pass would) and says how many frames were painted meanwhile.
//
// PIDs are decimal or 0x-prefixed hexadecimal. Exit status: 0 a picture was shown (or no
// video PID was asked for), 2 nothing was shown, 1 a usage or graph-building error.

#include "stream/playback_graph.h"
#include "stream/stream_state.h"
#include "stream/ts_file_feeder.h"
#include "stream/video_panel.h"

#include "platform/notifier.h"

#include <QApplication>
#include <QThread>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

// Sends the graph's user messages to stderr and ignores the icon, so a run without a display still
// shows them.
class PrintingNotifier : public platform::Notifier {
public:
    void showMessage(const QString& text, platform::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    }
};

// Text starting with "0x" or "0X" is read as hexadecimal and anything else as decimal: "0x100" and
// "256" both give 256, and "-1" gives -1, which means no stream of that kind. Bad text sets *ok to
// false.
int parsePid(const QString& text, bool* ok) {
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return text.mid(2).toInt(ok, 16);
    return text.toInt(ok, 10);
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so the offscreen default must be
    // set first; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varkendale-play_ts"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Plays a transport-stream file through the playback graph."));
    cli.addHelpOption();
    cli.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the transport-stream file"));
    const QCommandLineOption videoPid(QStringLiteral("video-pid"), QStringLiteral("video PID (-1: none)"), QStringLiteral("pid"), QStringLiteral("256"));
    const QCommandLineOption audioPid(QStringLiteral("audio-pid"), QStringLiteral("audio PID (-1: none)"), QStringLiteral("pid"), QStringLiteral("257"));
    const QCommandLineOption videoCodec(QStringLiteral("video-codec"), QStringLiteral("Mpeg1, Mpeg2, H264 or H265"), QStringLiteral("codec"), QStringLiteral("Mpeg2"));
    const QCommandLineOption audioCodec(QStringLiteral("audio-codec"), QStringLiteral("MPA, AAC or AC3"), QStringLiteral("codec"), QStringLiteral("MPA"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("when to take the snapshot"), QStringLiteral("s"), QStringLiteral("2"));
    const QCommandLineOption snapshot(QStringLiteral("snapshot"), QStringLiteral("image file for the snapshot"), QStringLiteral("file"));
    const QCommandLineOption useTemplate(QStringLiteral("use-template"), QStringLiteral("build from the graph template file when there is one"));
    const QCommandLineOption templateDir(QStringLiteral("template-dir"), QStringLiteral("where graph templates are found"), QStringLiteral("dir"));
    const QCommandLineOption saveGraph(QStringLiteral("save-graph"), QStringLiteral("save the built graph as \"New\" + its name in the current directory"));
    const QCommandLineOption dot(QStringLiteral("dot"), QStringLiteral("write the DOT dump of the pipeline (GST_DEBUG_DUMP_DOT_DIR or the temporary directory)"));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("feed pace (1 = the stream's own)"), QStringLiteral("x"), QStringLiteral("1"));
    const QCommandLineOption blocks(QStringLiteral("blocks"), QStringLiteral("1316-byte blocks per feed call (2..30)"), QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption holdGui(QStringLiteral("hold-gui"), QStringLiteral("hold the GUI thread once a few frames are painted"),
                                     QStringLiteral("ms"));
    cli.addOptions({videoPid, audioPid, videoCodec, audioCodec, seconds, snapshot, useTemplate, templateDir, saveGraph, dot, speed,
                    blocks, holdGui});
    cli.process(app);
    // Exactly one file is needed; showHelp exits the program with status 1.
    if (cli.positionalArguments().size() != 1)
        cli.showHelp(1);

    PrintingNotifier notifier;
    // Registered before the graph is built so its messages are printed; it is unregistered at the
    // end, before this local object is destroyed.
    platform::setNotifier(&notifier);

    bool okV = false, okA = false;
    const int vpid = parsePid(cli.value(videoPid), &okV);
    const int apid = parsePid(cli.value(audioPid), &okA);
    // Both PIDs must parse, though -1 is accepted as a value.
    if (!okV || !okA) {
        std::fprintf(stderr, "bad PID\n");
        return 1;
    }
    if (cli.isSet(templateDir))
        stream::setGraphTemplateDirectory(cli.value(templateDir));

    stream::StreamState streamState;  // the graph feed switch the feeder follows

    stream::TsFileFeeder feeder;

    // The feeder follows this flag, which stays 0 until the graph is running and is set back to 0
    // before the feeder is stopped.
    feeder.setFeedFlag(&streamState.GraphFeedOn);
    QString error;
    if (!feeder.open(cli.positionalArguments().front(), &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(cli.positionalArguments().front()), qPrintable(error));
        return 1;
    }
    // Non-numeric text for --blocks or --speed converts to 0.
    feeder.setBlocksPerCall(cli.value(blocks).toInt());
    feeder.setSpeed(cli.value(speed).toDouble());

    stream::VideoPanel panel;
    panel.resize(720, 540);
    panel.setCaption(QStringLiteral("No Video or bad codec/PID"));
    panel.show();

    const QString name = stream::graphFileName(cli.value(videoCodec), cli.value(audioCodec));
    // The graph draws into the panel and is named after the two codecs; with --use-template it may
    // be built from a template file of that name.
    if (!stream::CreateDirectShowGraph(&panel, cli.isSet(useTemplate), cli.isSet(saveGraph), name, cli.isSet(dot), error)) {
        std::fprintf(stderr, "DirectShow error: %s\n", qPrintable(error));
        return 1;
    }
    // The PIDs are handed to the demultiplexer only once the graph exists, and feeding is switched
    // on only after the wait returns, so the feeder sends nothing before then.
    stream::Mpeg2DemultiplexerSetNewPids(vpid, apid);
    stream::WaitGraphRunning(5'000'000);  // started on the graph worker
    streamState.GraphFeedOn.store(1);

    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 firstFrameMs = -1;
    const int holdMs = cli.value(holdGui).toInt();
    long long paintedWhileHeld = -1;
    bool held = false;
    // Runs on each shown frame: it records when the first frame was shown, and once at least 3
    // frames have been painted it schedules a single hold of the GUI thread if --hold-gui asked
    // for one.
    QObject::connect(&panel, &stream::VideoPanel::frameShown, &app, [&] {
        if (firstFrameMs < 0)
            firstFrameMs = sinceStart.elapsed();
        if (holdMs > 0 && !held && panel.framesPainted() >= 3) {
            held = true;
            // A zero-delay timer runs the sleep from the event loop after this slot returns rather
            // than inside it. The painted-frame count is read before and after the sleep, and the
            // difference is what gets reported; it stays -1 if no hold happened. The lambdas
            // capture locals by reference, which stays valid because the event loop runs in this
            // scope.
            QTimer::singleShot(0, &app, [&] {
                const uint64_t before = panel.framesPainted();
                QThread::msleep(static_cast<unsigned long>(holdMs));
                paintedWhileHeld = static_cast<long long>(panel.framesPainted() - before);
            });
        }
    });
    feeder.start();
    // The default of "2" seconds gives a 2000 ms timer, and quitting ends app.exec().
    const int waitMs = static_cast<int>(cli.value(seconds).toDouble() * 1000);
    QTimer::singleShot(waitMs, &app, &QCoreApplication::quit);
    app.exec();

    // The last frame and the statistics are read while the graph is still fed, before the flag is
    // cleared and the feeder stopped.
    const QImage picture = stream::GrabVideoFrame();
    const stream::PlaybackStats stats = stream::playbackStats();
    // Feeding is switched off before stopping the feeder.
    streamState.GraphFeedOn.store(0);
    feeder.stop();

    std::printf("graph: %s%s\n", qPrintable(stats.fileName), stats.builtFromFile ? " (from the template file)" : "");
    std::printf("video PID %d (%s): %llu packets, %llu frames, %dx%d\n", stats.videoPid, qPrintable(stats.videoCodec),
                static_cast<unsigned long long>(stats.selector.videoPackets),
                static_cast<unsigned long long>(stats.videoFrames), stats.videoWidth, stats.videoHeight);
    std::printf("audio PID %d (%s): %llu packets, %llu buffers at the sink\n", stats.audioPid, qPrintable(stats.audioCodec),
                static_cast<unsigned long long>(stats.selector.audioPackets),
                static_cast<unsigned long long>(stats.audioBuffers));
    std::printf("fed %llu bytes in %llu calls; frames painted %llu; first frame painted after %lld ms\n",
                static_cast<unsigned long long>(feeder.bytesFed()), static_cast<unsigned long long>(feeder.callsMade()),
                static_cast<unsigned long long>(panel.framesPainted()), static_cast<long long>(firstFrameMs));
    if (paintedWhileHeld >= 0)
        std::printf("frames painted while the GUI thread was held %d ms: %lld\n", holdMs, paintedWhileHeld);
    if (!stats.notice.isEmpty())
        std::printf("notice: %s\n", qPrintable(stats.notice));
    if (!stats.dotFile.isEmpty())
        std::printf("DOT dump: %s\n", qPrintable(stats.dotFile));

    // A missing picture gives status 2 only when a video PID was asked for (vpid -1 gives 0). A
    // picture without --snapshot gives 0, and a snapshot that cannot be written gives 1.
    int status = 0;
    if (picture.isNull()) {
        std::printf("no picture after %s s\n", qPrintable(cli.value(seconds)));
        status = vpid < 0 ? 0 : 2;
    } else if (cli.isSet(snapshot)) {
        if (!picture.save(cli.value(snapshot))) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(cli.value(snapshot)));
            status = 1;
        } else {
            std::printf("snapshot %dx%d written to %s\n", picture.width(), picture.height(), qPrintable(cli.value(snapshot)));
        }
    }
    // The graph is freed and the notifier cleared before the local panel and notifier go out of
    // scope.
    stream::FreeDirectShowGraph();
    platform::setNotifier(nullptr);
    return status;
}
