// SPDX-License-Identifier: MIT
// A small window that drags one file, as a file manager does: `quavon_drag_source FILE`. Once it
// is on the screen it prints "window <id>"; a press starts the drag, offering the file to be
// copied or moved (moved by default, as a file manager within one disk would); while it is over
// a window it prints what that window would take ("over copy", "over none"); and when the
// drag ends it prints "dropped <action>". It runs on until it is ended, as a file manager does:
// the window it dropped on asks it for the file's name only after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

const char* actionName(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "none";
    }
}

class DragSource : public QWidget {
  public:
    explicit DragSource(const QString& file) : file_(file) {
        setWindowTitle(QStringLiteral("Drag source"));
        resize(120, 80);
    }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file_)});
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            std::printf("over %s\n", actionName(action));
            std::fflush(stdout);
        });
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        std::printf("dropped %s\n", actionName(done));
        std::fflush(stdout);
    }

  private:
    QString file_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    DragSource source(QString::fromLocal8Bit(argv[1]));
    source.show();
    QTimer::singleShot(0, &source, [&source] {
        std::printf("window %llu\n", static_cast<unsigned long long>(source.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
