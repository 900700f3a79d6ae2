#include "devices/SystemAlsaSequencer.h"

#include "devices/AlsaSequencerClient.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace {

class SystemClient : public AlsaSequencerClient
{
public:
    explicit SystemClient(snd_seq_t* seq) : m_seq(seq) {}
    ~SystemClient() override { snd_seq_close(m_seq); }

    int setClientName(const std::string& name) override
    {
        return snd_seq_set_client_name(m_seq, name.c_str());
    }

    int clientId() const override { return snd_seq_client_id(m_seq); }

    int portCapabilities(int client, int port, unsigned int* capabilities) override
    {
        snd_seq_port_info_t* info = nullptr;
        if (snd_seq_port_info_malloc(&info) < 0)
            return -ENOMEM;
        const int result = snd_seq_get_any_port_info(m_seq, client, port, info);
        if (result >= 0 && capabilities)
            *capabilities = snd_seq_port_info_get_capability(info);
        snd_seq_port_info_free(info);
        return result;
    }

    int queryNextClient(int afterClient, ClientInfo* info) override
    {
        snd_seq_client_info_t* record = nullptr;
        if (snd_seq_client_info_malloc(&record) < 0)
            return -ENOMEM;
        snd_seq_client_info_set_client(record, afterClient);
        const int result = snd_seq_query_next_client(m_seq, record);
        if (result >= 0 && info) {
            info->client = snd_seq_client_info_get_client(record);
            const char* name = snd_seq_client_info_get_name(record);
            info->name = name ? name : "";
        }
        snd_seq_client_info_free(record);
        return result;
    }

    int queryNextPort(int client, int afterPort, PortInfo* info) override
    {
        snd_seq_port_info_t* record = nullptr;
        if (snd_seq_port_info_malloc(&record) < 0)
            return -ENOMEM;
        snd_seq_port_info_set_client(record, client);
        snd_seq_port_info_set_port(record, afterPort);
        const int result = snd_seq_query_next_port(m_seq, record);
        if (result >= 0 && info) {
            info->client = snd_seq_port_info_get_client(record);
            info->port = snd_seq_port_info_get_port(record);
            const char* name = snd_seq_port_info_get_name(record);
            info->name = name ? name : "";
            info->capabilities = snd_seq_port_info_get_capability(record);
            info->type = snd_seq_port_info_get_type(record);
        }
        snd_seq_port_info_free(record);
        return result;
    }

    int createSimplePort(const std::string& name, unsigned int capabilities,
                         unsigned int type) override
    {
        return snd_seq_create_simple_port(m_seq, name.c_str(), capabilities, type);
    }

    int createPort(const PortSpec& spec) override
    {
        snd_seq_port_info_t* info = nullptr;
        if (snd_seq_port_info_malloc(&info) < 0)
            return -ENOMEM;
        snd_seq_port_info_set_name(info, spec.name.c_str());
        snd_seq_port_info_set_capability(info, spec.capabilities);
        snd_seq_port_info_set_type(info, spec.type);
        snd_seq_port_info_set_midi_channels(info, spec.midiChannels);
        snd_seq_port_info_set_timestamping(info, spec.timestamping ? 1 : 0);
        snd_seq_port_info_set_timestamp_real(info, spec.timestampReal ? 1 : 0);
        snd_seq_port_info_set_timestamp_queue(info, spec.timestampQueue);
        int result = snd_seq_create_port(m_seq, info);
        if (result >= 0)
            result = snd_seq_port_info_get_port(info);
        snd_seq_port_info_free(info);
        return result;
    }

    int deletePort(int port) override { return snd_seq_delete_port(m_seq, port); }

    int subscribePort(const Subscription& subscription) override
    {
        return withSubscription(subscription, snd_seq_subscribe_port);
    }

    int unsubscribePort(const Subscription& subscription) override
    {
        return withSubscription(subscription, snd_seq_unsubscribe_port);
    }

    int allocNamedQueue(const std::string& name) override
    {
        return snd_seq_alloc_named_queue(m_seq, name.c_str());
    }

    int freeQueue(int queue) override { return snd_seq_free_queue(m_seq, queue); }

    int setQueueTempo(int queue, unsigned int tempo, int ppq) override
    {
        snd_seq_queue_tempo_t* queueTempo = nullptr;
        if (snd_seq_queue_tempo_malloc(&queueTempo) < 0)
            return -ENOMEM;
        snd_seq_queue_tempo_set_tempo(queueTempo, tempo);
        snd_seq_queue_tempo_set_ppq(queueTempo, ppq);
        const int result = snd_seq_set_queue_tempo(m_seq, queue, queueTempo);
        snd_seq_queue_tempo_free(queueTempo);
        return result;
    }

    int controlQueue(int queue, int type, int value) override
    {
        return snd_seq_control_queue(m_seq, queue, type, value, nullptr);
    }

    int drainOutput() override { return snd_seq_drain_output(m_seq); }

    int eventOutputDirect(snd_seq_event* event) override
    {
        return snd_seq_event_output_direct(m_seq, event);
    }

    int pollDescriptorsCount(short events) override
    {
        return snd_seq_poll_descriptors_count(m_seq, events);
    }

    int pollDescriptors(pollfd* descriptors, unsigned int space, short events) override
    {
        return snd_seq_poll_descriptors(m_seq, descriptors, space, events);
    }

    int eventInputPending(int fetch) override { return snd_seq_event_input_pending(m_seq, fetch); }

    int eventInput(snd_seq_event** event) override { return snd_seq_event_input(m_seq, event); }

private:
    template <class Call>
    int withSubscription(const Subscription& subscription, Call call)
    {
        snd_seq_port_subscribe_t* subscribe = nullptr;
        if (snd_seq_port_subscribe_malloc(&subscribe) < 0)
            return -ENOMEM;
        snd_seq_addr_t sender{};
        sender.client = static_cast<unsigned char>(subscription.senderClient);
        sender.port = static_cast<unsigned char>(subscription.senderPort);
        snd_seq_addr_t dest{};
        dest.client = static_cast<unsigned char>(subscription.destClient);
        dest.port = static_cast<unsigned char>(subscription.destPort);
        snd_seq_port_subscribe_set_sender(subscribe, &sender);
        snd_seq_port_subscribe_set_dest(subscribe, &dest);
        snd_seq_port_subscribe_set_queue(subscribe, subscription.queue);
        snd_seq_port_subscribe_set_time_real(subscribe, subscription.timeReal ? 1 : 0);
        snd_seq_port_subscribe_set_time_update(subscribe, subscription.timeUpdate ? 1 : 0);
        const int result = call(m_seq, subscribe);
        snd_seq_port_subscribe_free(subscribe);
        return result;
    }

    snd_seq_t* m_seq;
};

} // namespace

std::unique_ptr<AlsaSequencerClient> SystemAlsaSequencer::open(int streams, int mode, int* error)
{
    snd_seq_t* seq = nullptr;
    const int result = snd_seq_open(&seq, "default", streams, mode);
    if (result < 0 || !seq) {
        if (error)
            *error = result < 0 ? result : -ENODEV;
        return nullptr;
    }
    if (error)
        *error = 0;
    return std::make_unique<SystemClient>(seq);
}

std::shared_ptr<AlsaSequencer> AlsaSequencer::system()
{
    static const std::shared_ptr<AlsaSequencer> sequencer = std::make_shared<SystemAlsaSequencer>();
    return sequencer;
}
