#include "BridgeRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>

#include "platform/gui/QtText.h"

std::optional<BridgeRequest> ReadBridgeRequest(const QUrl& address) {
  const QStringList path = address.path().split(u'/', Qt::SkipEmptyParts);
  if (path.size() != 2) return std::nullopt;
  const QJsonDocument args =
      QJsonDocument::fromJson(QUrlQuery(address).queryItemValue(QStringLiteral("a"), QUrl::FullyDecoded).toUtf8());
  if (!args.isArray()) return std::nullopt;
  BridgeRequest request{path[0], path[1], {}};
  for (const QJsonValue& arg : args.array()) request.args.push_back(platform::gui::QStringToAnsi(arg.toString()));
  return request;
}
