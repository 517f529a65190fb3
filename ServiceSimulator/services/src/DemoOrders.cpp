#include "DemoOrders.h"

namespace sim {
namespace {

// The demo account's customer (演示客户, C10001) sends every order.
constexpr DemoParty kDemoCustomer = {"演示客户", "0755-86001234", "广东省深圳市南山区科技园南区深南大道9966号"};

constexpr DemoOrder kDemoOrders[] = {
    {"SF1000000001", "4*6", {kDemoCustomer, {"张三", "13800138000", "北京市朝阳区建国路88号现代城3号楼1201室"}}},
    {"SF1000000002", "4*8", {kDemoCustomer, {"李四", "13900139000", "上海市浦东新区世纪大道100号环球金融中心25楼"}}},
    {"SF1000000003", "4*6", {kDemoCustomer, {"王五", "13700137000", "广州市天河区天河路385号太古汇一座18楼"}}},
};

constexpr DemoParty kStandInRecipient = {"演示收件人", "13600136000", "江苏省南京市鼓楼区中山路1号"};

}  // namespace

std::span<const DemoOrder> DemoOrders() { return kDemoOrders; }

DemoParties PartiesOf(const std::string& id) {
  for (const DemoOrder& order : kDemoOrders) {
    if (id == order.id) return order.parties;
  }
  return {kDemoCustomer, kStandInRecipient};
}

}  // namespace sim
