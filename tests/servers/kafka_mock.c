/* A second, independent Kafka broker for the tests: librdkafka's mock cluster with one broker
 * and the topic "wf" of two partitions, on a loopback port of its own. It prints the bootstrap
 * address ("127.0.0.1:PORT") and runs until it gets SIGTERM or SIGINT. */
#include <librdkafka/rdkafka.h>
#include <librdkafka/rdkafka_mock.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

static volatile sig_atomic_t stop = 0;
static void onSignal(int sig) { (void)sig; stop = 1; }

int main(void) {
    char err[256];
    rd_kafka_conf_t *conf = rd_kafka_conf_new();
    rd_kafka_conf_set(conf, "log_level", "0", err, sizeof err);
    rd_kafka_t *rk = rd_kafka_new(RD_KAFKA_PRODUCER, conf, err, sizeof err);
    if (!rk) {
        fprintf(stderr, "%s\n", err);
        return 1;
    }
    rd_kafka_mock_cluster_t *cluster = rd_kafka_mock_cluster_new(rk, 1);
    if (!cluster || rd_kafka_mock_topic_create(cluster, "wf", 2, 1) != RD_KAFKA_RESP_ERR_NO_ERROR) {
        fprintf(stderr, "the mock cluster did not start\n");
        return 1;
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    printf("%s\n", rd_kafka_mock_cluster_bootstraps(cluster));
    fflush(stdout);
    while (!stop) pause();
    rd_kafka_mock_cluster_destroy(cluster);
    rd_kafka_destroy(rk);
    return 0;
}
