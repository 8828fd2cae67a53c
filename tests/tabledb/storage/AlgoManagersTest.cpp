// Algorithm registries and the per-file managers.

#include "ErrorMessage.h"
#include "NqError.h"
#include "TestHex.h"
#include "crypto/AlgoRegistry.h"
#include "crypto/CompAlgoZlib.h"
#include "crypto/DataProcessMgr.h"
#include "crypto/EncAlgo.h"

#include <gtest/gtest.h>

namespace {

// Tests the registries of compression and encryption algorithms and the managers that choose from
// them. Lookup ignores case but not extra spaces, and registering a class name again replaces its
// old name. Managers refuse unknown names and any use before an algorithm is chosen. Choosing the
// same class again keeps the keyed object. Two buffer calls on the same data give the same output,
// a stream call matches one buffer call, and streams report progress.
TEST(AlgoRegistry, NamesMatchIgnoringCase) {
    EXPECT_TRUE(CompressAlgoRegistry().Find("zlib"));
    EXPECT_EQ(EncryptAlgoRegistry().Find("BLOWFISH")->ClassName, "TEncAlgo_Blowfish");
    EXPECT_EQ(EncryptAlgoRegistry().Find("twoFISH")->ClassName, "TEncAlgo_Twofish");
    EXPECT_EQ(EncryptAlgoRegistry().Find("gOsT")->ClassName, "TEncAlgo_Gost");
    EXPECT_FALSE(EncryptAlgoRegistry().Find("AES"));
    EXPECT_FALSE(EncryptAlgoRegistry().Find("Gost "));
}

TEST(AlgoRegistry, RegisteringAListedClassRenamesIt) {
    TAlgoRegistry<TCompressAlgo> registry;
    auto make = [](TNqDBFileIO* owner) { return std::make_unique<TCompAlgo_Zlib>(owner); };
    registry.Register("TCompAlgo_Zlib", "ZLIB", make);
    registry.Register("TCompAlgo_Other", "OTHER", make);
    // The class TCompAlgo_Zlib is already listed, so it is now known only as Deflate.
    registry.Register("TCompAlgo_Zlib", "Deflate", make);
    EXPECT_EQ(registry.Names(), (std::vector<std::string>{"Deflate", "OTHER"}));
    EXPECT_FALSE(registry.Find("zlib"));
}

TEST(DataProcessMgr, UnknownNamesAndMissingSelection) {
    TCompressMgr compress(nullptr);
    TEncryptMgr encrypt(nullptr);
    EXPECT_EQ(MessageOf([&] { compress.SelectAlgo("LZMA"); }), "没有找到压缩算法模块:'LZMA'!");
    EXPECT_EQ(MessageOf([&] { encrypt.SelectAlgo("AES"); }), "没有找到加密算法模块:'AES'!");
    TBytes data(8);
    // With no algorithm selected, every coding and keying call fails with the same general error.
    EXPECT_EQ(MessageOf([&] { (void)compress.EncodeStream(data); }), "常规错误!");
    EXPECT_EQ(MessageOf([&] { encrypt.SetMode(1); }), "常规错误!");
    EXPECT_EQ(MessageOf([&] { encrypt.InitKey("x"); }), "常规错误!");
    EXPECT_EQ(MessageOf([&] { encrypt.EncodeBuffer(data.data(), data.data(), 8); }), "常规错误!");
    EXPECT_EQ(MessageOf([&] { (void)encrypt.DecodeStream(data); }), "常规错误!");
}

TEST(DataProcessMgr, SelectingTheSameClassKeepsTheKeyedObject) {
    TEncryptMgr encrypt(nullptr);
    encrypt.SelectAlgo("Gost");
    encrypt.InitKey("pw");
    const TEncryptAlgo* first = &encrypt.Algo();
    encrypt.SelectAlgo("GOST");
    // GOST names the same class as Gost, so the object and its key are kept.
    EXPECT_EQ(&encrypt.Algo(), first);
    TBytes data(8, 1);
    EXPECT_NO_THROW(encrypt.EncodeBuffer(data.data(), data.data(), data.size()));
    encrypt.SelectAlgo("Blowfish");
    EXPECT_STREQ(encrypt.Algo().ClassName(), "TEncAlgo_Blowfish");
    // Switching to Blowfish makes a new object with no key, so encoding fails with a cipher error.
    EXPECT_THROW(encrypt.EncodeBuffer(data.data(), data.data(), data.size()), ENqCipherError);
}

TEST(DataProcessMgr, EachCallIsOneMessageAndStreamsEqualBuffers) {
    TEncryptMgr encrypt(nullptr);
    encrypt.SelectAlgo("Twofish");
    encrypt.SetMode(0);
    encrypt.InitKey("pw");
    TBytes plain(10000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7);
    TBytes a(plain.size()), b(plain.size());
    encrypt.EncodeBuffer(plain.data(), a.data(), plain.size());
    encrypt.EncodeBuffer(plain.data(), b.data(), plain.size());
    EXPECT_EQ(a, b);
    // The stream call works in 4096-byte chunks with the cipher state carried between them, so it
    // matches one buffer call over all 10000 bytes.
    EXPECT_EQ(encrypt.EncodeStream(plain), a); // 4096-byte chunks, state running on
    EXPECT_EQ(encrypt.DecodeStream(a), plain);
}

TEST(DataProcessMgr, EncryptionStreamsReportProgress) {
    TEncryptMgr encrypt(nullptr);
    std::vector<int> reports;
    encrypt.OnEncodeProgress = [&](int percent) { reports.push_back(percent); };
    encrypt.SelectAlgo("Blowfish");
    encrypt.InitKey("");
    (void)encrypt.EncodeStream(TBytes(10000));
    // With 10000 bytes in 4096-byte chunks, progress goes 0, then 4096/10000 = 41, then 8192/10000
    // = 82, then 100, and a final 0.
    EXPECT_EQ(reports, (std::vector<int>{0, 41, 82, 100, 0}));
}

} // namespace
