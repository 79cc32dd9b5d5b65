/*
 * Signs requests and makes up player names, two jobs that share no data. For a signature, the
 * local time is read, joined with the id and key, and passed through the UTF-8 form of SHA1. For a
 * name, random indexes pick one entry from the family table and two from the given-name
 * characters, which are split out of one long string at first use and kept from then on.
 */
#include "cloud/Helper.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/Random.h"
#include "platform/core/Digest.h"
#include "platform/core/Utf8.h"
#include "platform/storage/Device.h"

namespace {

// 160 entries; 倪 and 周 stand twice, so they come up twice as often.
constexpr std::array<std::string_view, 160> kFamilyNames = {
    "白", "毕", "卞", "蔡", "曹", "岑", "常", "车", "陈", "成", "程", "池", "邓", "丁", "范", "方",
    "樊", "闫", "倪", "周", "费", "冯", "符", "元", "袁", "岳", "云", "曾", "詹", "张", "章", "赵",
    "郑", "钟", "周", "邹", "朱", "褚", "庄", "卓", "傅", "甘", "高", "葛", "龚", "古", "关", "郭",
    "韩", "何", "贺", "洪", "侯", "胡", "华", "黄", "霍", "姬", "简", "江", "姜", "蒋", "金", "康",
    "柯", "孔", "赖", "郎", "乐", "雷", "黎", "李", "连", "廉", "梁", "廖", "林", "凌", "刘", "柳",
    "龙", "卢", "鲁", "陆", "路", "吕", "罗", "骆", "马", "梅", "孟", "莫", "母", "穆", "倪", "宁",
    "欧", "区", "潘", "彭", "蒲", "皮", "齐", "戚", "钱", "强", "秦", "丘", "邱", "饶", "任", "沈",
    "盛", "施", "石", "时", "史", "司徒", "苏", "孙", "谭", "汤", "唐", "陶", "田", "童", "涂", "王",
    "危", "韦", "卫", "魏", "温", "文", "翁", "巫", "邬", "吴", "伍", "武", "席", "夏", "萧", "谢",
    "辛", "邢", "徐", "许", "薛", "严", "颜", "杨", "叶", "易", "殷", "尤", "于", "余", "俞", "虞",
};

// 527 characters, 156 distinct; a character that stands several times is drawn more often.
constexpr std::string_view kGivenNames =
    "震南洛栩嘉光琛潇闻鹏宇斌威汉火科技梦琪忆柳之召腾飞慕青问兰尔岚元香初夏沛菡傲珊曼"
    "文乐菱痴珊恨玉惜香寒新柔语蓉海安夜蓉涵柏水桃醉蓝春语琴从彤傲晴语菱碧彤元霜怜梦紫"
    "寒妙彤曼易南莲紫翠雨寒易烟如萱若南寻真晓亦向珊慕灵以蕊寻雁映易雪柳孤岚笑霜海云凝"
    "天沛珊寒云冰旋宛儿绿真盼晓霜碧凡夏菡曼香若烟半梦雅绿冰蓝灵槐平安书翠翠风香巧代云"
    "梦曼幼翠友巧听寒梦柏醉易访旋亦玉凌萱访卉怀亦笑蓝春翠靖柏夜蕾冰夏梦松书雪乐枫念薇"
    "靖雁寻春恨山从寒忆香觅波静曼凡旋以亦念露芷蕾千帅新波代真新蕾雁玉冷卉紫千琴恨天傲"
    "芙盼山怀蝶冰山柏翠萱恨松问旋南白易问筠如霜半芹丹珍冰彤亦寒寒雁怜云寻文乐丹翠柔谷"
    "山之瑶冰露尔珍谷雪乐萱涵菡海莲傲蕾青槐洛冬易梦惜雪宛海之柔夏青妙菡春竹痴梦紫蓝晓"
    "巧幻柏元风冰枫访蕊南春芷蕊凡蕾凡柔安蕾天荷含玉书雅琴书瑶春雁从安夏槐念芹怀萍代曼"
    "幻珊谷丝秋翠白晴海露代荷含玉书蕾听访琴灵雁秋春雪青乐瑶含烟涵双平蝶雅蕊傲之灵薇绿"
    "春含蕾梦蓉初丹听听蓉语芙夏彤凌瑶忆翠幻灵怜菡紫南依珊妙竹访烟怜蕾映寒友绿冰萍惜霜"
    "凌香芷蕾雁卉迎梦元柏代萱紫真千青凌寒紫安寒安怀蕊秋荷涵雁以山凡梅盼曼翠彤谷新巧冷"
    "安千萍冰烟雅友绿南松诗云飞风寄灵书芹幼蓉以蓝笑寒忆寒秋烟芷巧水香映之醉波幻莲夜山"
    "芷卉向彤小玉幼";

// The given-name characters one by one (each a three-byte UTF-8 sequence, so split by code point).
const std::vector<std::string_view>& givenNameCharacters() {
  // Built once, on the first call. The views point into kGivenNames, which lasts as long as the
  // program, so they never dangle.
  static const std::vector<std::string_view> characters = [] {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < kGivenNames.size()) {
      // Steps over continuation bytes, those of the form 10xxxxxx: 震 is E9 9C 87, so from pos 0
      // next stops at 3 and the piece is three bytes long.
      std::size_t next = pos + 1;
      while (next < kGivenNames.size() && (static_cast<unsigned char>(kGivenNames[next]) & 0xC0) == 0x80) ++next;
      out.push_back(kGivenNames.substr(pos, next - pos));
      pos = next;
    }
    return out;
  }();
  return characters;
}

}  // namespace

std::string Helper::SHA1(std::string_view content) { return SHA1(content, Encoding::UTF8); }

std::string Helper::SHA1(std::string_view content, Encoding encode) {
  try {
    // The encoding changes the digest even for plain ASCII: "A" is hashed as the byte 41 in UTF-8,
    // but as 41 00 in UTF-16.
    const std::string bytes =
        encode == Encoding::Unicode ? platform::utf16LittleEndian(content) : std::string(content);
    return platform::sha1Hex(bytes);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("SHA1加密出错：") + e.what());
  }
}

std::int64_t Helper::GetCurrentTimeMillis() { return platform::Device::localTimeMillis(); }

std::string Helper::GenerateEncryptKey(std::string_view AppId, std::string_view AppKey) {
  // The time is read once and used both inside the digest and after the dot. Two readings could
  // differ by a millisecond, and the digest would then not match the time sent with it. With id
  // "A1", key "K" and t 1000, the hashed text is "A1UZKUZ1000" and the result ends in ".1000".
  const std::string t = std::to_string(GetCurrentTimeMillis());
  const std::string digest = SHA1(std::string(AppId) + "UZ" + std::string(AppKey) + "UZ" + t);
  return digest + "." + t;
}

// Relies on outsideRange leaving out its upper bound, as an index equal to the size would read
// past the end. The two given-name draws are independent, so one character can come up twice. A
// name has three characters, or four with the family name 司徒.
std::string Helper::GetChinessName() {
  const auto& given = givenNameCharacters();
  const int givenCount = static_cast<int>(given.size());
  const std::string_view family = kFamilyNames[static_cast<std::size_t>(
      platform::Random::outsideRange(0, static_cast<int>(kFamilyNames.size())))];
  const std::string_view first = given[static_cast<std::size_t>(platform::Random::outsideRange(0, givenCount))];
  const std::string_view second = given[static_cast<std::size_t>(platform::Random::outsideRange(0, givenCount))];
  return std::string(family) + std::string(first) + std::string(second);
}
