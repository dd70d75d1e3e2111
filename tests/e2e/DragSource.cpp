// SPDX-License-Identifier: MIT
// A small window that drags one file, as a file manager does: `quavon_drag_source FILE`. Once it
// has been drawn on the screen it prints "window <id>"; a press prints "pressed" and starts the
// drag, offering the file to be copied or moved (moved by default, as a file manager within one
// disk would); while it is over a window it prints what that window would take ("over copy", "over
// none"); and when the drag ends it prints "dropped <action>". It runs on until it is ended, as a
// file manager does: the window it dropped on asks it for the file's name only after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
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
    // Told only once the window is drawn: before that the window manager may still be placing it,
    // and a press aimed at it could land elsewhere.
    void paintEvent(QPaintEvent*) override {
        if (told_)
            return;
        told_ = true;
        std::printf("window %llu\n", static_cast<unsigned long long>(winId()));
        std::fflush(stdout);
    }

    void mousePressEvent(QMouseEvent*) override {
        std::printf("pressed\n");
        std::fflush(stdout);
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
    bool told_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    DragSource source(QString::fromLocal8Bit(argv[1]));
    source.show();
    return app.exec();
}
