import { useParams } from 'react-router';
import { PublicShareScreen } from '@/sharing/reader/PublicShareScreen';

export default function ShareRoute() {
  const { shareToken = '' } = useParams();
  return <PublicShareScreen token={shareToken} />;
}
