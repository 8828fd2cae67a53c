#include "TSingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// A first copy that does not answer within this time is not waited for.
constexpr int AnswerTimeoutMs = 2000;
// The later copy asks, the first one answers once its window is in front.
constexpr char RaiseRequest[] = "raise\n";
constexpr char RaiseAnswer[] = "raised\n";

} // namespace

TSingleInstance::TSingleInstance(const QString& Folder)
    : SocketName(Folder + QStringLiteral("/Vellcrest.socket")),
      Lock(Folder + QStringLiteral("/Vellcrest.lock")) {}

TSingleInstance::~TSingleInstance() {
    Server.close();
}

QString TSingleInstance::RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

bool TSingleInstance::Claim(std::function<void()> OnRaise) {
    if (!Lock.tryLock(0))
        return false;
    // Holding the lock, any socket file left there is from a copy that has ended.
    QLocalServer::removeServer(SocketName);
    Server.setSocketOptions(QLocalServer::UserAccessOption);
    if (Server.listen(SocketName)) {
        connect(&Server, &QLocalServer::newConnection, this, [this, OnRaise = std::move(OnRaise)] {
            while (QLocalSocket* socket = Server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, socket, [socket, OnRaise] {
                    if (!socket->readAll().contains(RaiseRequest))
                        return;
                    OnRaise();
                    socket->write(RaiseAnswer);
                    socket->flush();
                });
            }
        });
    }
    return true;
}

bool TSingleInstance::AskFirstToRaise() {
    QLocalSocket socket;
    socket.connectToServer(SocketName);
    if (!socket.waitForConnected(AnswerTimeoutMs))
        return false;
    socket.write(RaiseRequest);
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains(RaiseAnswer) && socket.waitForReadyRead(AnswerTimeoutMs))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return answer.contains(RaiseAnswer);
}
