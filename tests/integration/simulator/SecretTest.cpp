#include "ArrayTest.h"
#include "Codes.h"

using testing::HasSubstr;
using testing::Not;

namespace {

class SimulatorSecret : public ArrayTest
{
protected:
    std::string everything() { return array.journal().toStyledString() + array.log(); }
};

TEST_F(SimulatorSecret, StaysOutOfLogAndJournalWhereverItStandsInATarget)
{
    const std::string encoded = "%53im-password-1";
    const std::string value = client.cookie.substr(client.cookie.find('=') + 1);
    for (const std::string& target :
         {std::string("/lun?password=hunter-two"), std::string("/lun?hunter-two"),
          std::string("/lun?filter=CHAPPASSWORD:hunter-two"),
          std::string("/lun?filter=NAME:a%20and%20SECRET:hunter-two"),
          std::string("/sessions?iBaseToken=hunter-two"), std::string("/lun?%zz=hunter-two"),
          "/lun/" + array.password(), "/lun?filter=NAME:" + array.password(), "/lun/" + encoded,
          "/lun?filter=NAME:" + encoded, "/lun/" + client.token, "/lun?filter=NAME:" + value}) {
        client.get(target);
    }
    client.raw("GET", "https://admin:hunter-two@array/", "");
    EXPECT_GE(array.journal().size(), 13U);
    EXPECT_THAT(everything(), Not(HasSubstr("hunter-two")));
    EXPECT_THAT(everything(), Not(HasSubstr(array.password())));
    EXPECT_THAT(everything(), Not(HasSubstr(encoded)));
    EXPECT_THAT(everything(), Not(HasSubstr(client.token)));
    EXPECT_THAT(everything(), Not(HasSubstr(value)));
}

TEST_F(SimulatorSecret, StaysOutOfTheJournalInABodyThatNobodyExpects)
{
    for (const std::string& body :
         {std::string(R"("hunter-two")"), std::string(R"(["password","hunter-two"])"),
          std::string("hunter-two"), std::string(R"({"NAME":"a","hint":"hunter-two"})"),
          std::string(R"({"NAME":{"x":"hunter-two"}})"), std::string(R"({"NAME":["hunter-two"]})"),
          std::string(R"({"hunter-two":1})"),
          std::string(R"({"CHAPOLDPASSWORD":"hunter-two","CHAPPASSWORDINITATORVERTARGET":"hunter-two"})"),
          R"({"NAME":")" + array.password() + R"("})", std::string(R"({"NAME":"\u0053im-password-1"})"),
          R"({"NAME":"my )" + client.token + R"("})"}) {
        client.post("/lun", body);
        client.raw("POST", "/deviceManager/rest/xxxx/sessions", body);
    }
    EXPECT_EQ(array.journal().size(), 23U);
    EXPECT_THAT(everything(), Not(HasSubstr("hunter-two")));
    EXPECT_THAT(everything(), Not(HasSubstr("im-password-1")));
    EXPECT_THAT(everything(), Not(HasSubstr(client.token)));
}

TEST_F(SimulatorSecret, LeavesTheRestToBeRead)
{
    client.post("/iscsi_initiator",
                R"({"ID":"iqn.x:1","NAME":"n","USECHAP":true,"CHAPPASSWORD":"hunter-two"})");
    client.get("/lun?filter=NAME:a%20b&range=[0-5]");
    const Json::Value journal = array.journal();
    EXPECT_EQ(journal[1]["body"], R"({"ID":"iqn.x:1","NAME":"n","USECHAP":true,"CHAPPASSWORD":"***"})");
    EXPECT_EQ(journal[2]["path"], "/lun?filter=NAME:a%20b&range=[0-5]");
}

TEST(SimulatorShortSecret, OfFourCharactersIsASecretAndOfThreeAWord)
{
    for (const std::string password : {"a1B2", "a1B"}) {
        tessel_test::ArraySimOptions options;
        options.password = password;
        const tessel_test::ArraySim array(options);
        ArrayClient client(array);
        client.raw("GET", "/deviceManager/rest/x/lun/" + password, "");
        EXPECT_EQ(array.journal()[0]["path"].asString(), password.size() == 4 ? "***" : "/lun/" + password);
    }
}

TEST_F(SimulatorSecret, LongBodiesAreCutInTheJournal)
{
    client.post("/lun", R"({"NAME":")" + std::string(10000, 'n') + R"("})");
    const std::string body = array.journal()[1]["body"].asString();
    EXPECT_LT(body.size(), 4200U);
    EXPECT_THAT(body, HasSubstr("<10011 bytes>"));
}

} // namespace
